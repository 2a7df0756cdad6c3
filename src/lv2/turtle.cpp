/*
 * Writes the bundle's Turtle documents as text: the manifest that lists plug-in, editor and
 * presets, the full plug-in description, and one document for each preset. Port data comes from
 * describe_control_ports() and port numbers from the shared port layout, so the declarations
 * follow the same tables as the running plug-in. The helpers stream fragments, and several rely on
 * their caller for the opening or closing bracket, so punctuation has to be changed on both sides
 * together. Text goes through quoted() and numbers through turtle_number().
 */
#include "lv2/turtle.hpp"

#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"

#include <charconv>
#include <sstream>

namespace quenmira::lv2 {

namespace {

// Prefixes hold only within one Turtle document, so each of the three kinds of document starts
// with this block. A prefix that a document does not use does no harm.
constexpr std::string_view prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                      "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                      "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                      "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
                                      "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                      "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                                      "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
                                      "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                                      "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                      "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                      "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                      "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                      "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
                                      "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                                      "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                      "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                                      "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
                                      "\n";

// A short string literal: quotes, backslashes and line breaks escaped.
std::string quoted(std::string_view text) {
    // A raw quote or line break would end or break a short literal. This matters most for preset
    // chunks, whose JSON is full of quotes: {"a":1} is written as "{\"a\":1}". Other bytes, UTF-8
    // included, pass unchanged.
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Nothing is escaped, so the text must already be valid between angle brackets. A relative name
// such as a preset's file is resolved by the reader against the document's own location.
std::string uri(std::string_view text) { return "<" + std::string(text) + ">"; }

// The result is ready to print: a prefixed name, or a full URI in brackets for the unit declared
// by write_own_units(). An empty result means no unit, and write_control_port() then leaves the
// whole property out.
std::string unit_uri(PortUnit unit) {
    switch (unit) {
    case PortUnit::Decibel: return "units:db";
    case PortUnit::Hertz: return "units:hz";
    case PortUnit::Second: return "units:s";
    case PortUnit::Percent: return "units:pc";
    case PortUnit::Semitone: return "units:semitone12TET";
    case PortUnit::DecibelPerOctave: return uri(decibel_per_octave_uri);
    case PortUnit::None: break;
    }
    return {};
}

// The one unit LV2's units lack, declared as the units extension declares its own.
void write_own_units(std::ostream& out) {
    // Starts a new subject, so the statement before it must already have been closed with a full
    // stop. The render text is a printf-style format that hosts fill with the port's value.
    out << "\n"
        << uri(decibel_per_octave_uri) << "\n"
        << "    a units:Unit ;\n"
        << "    rdfs:label \"decibels per octave\" ;\n"
        << "    rdfs:comment \"A level change in decibels for each octave away from a reference key.\" ;\n"
        << "    units:render \"%f dB/oct\" ;\n"
        << "    units:symbol \"dB/oct\" .\n";
}

void write_scale_property(std::ostream& out) {
    // The property that plugin_turtle() names as patch:writable. Its atom:Path range is what tells
    // a host that the value is a file.
    out << "\n"
        << uri(scale_property) << "\n"
        << "    a lv2:Parameter ;\n"
        << "    rdfs:label \"Scala scale\" ;\n"
        << "    rdfs:comment \"A Scala scale file (.scl) the instrument plays in; the session keeps its text.\" ;\n"
        << "    rdfs:range atom:Path .\n";
}

// Gives the objects of one lv2:portProperty as a comma-separated list, such as "lv2:integer ,
// lv2:enumeration" for a port with just these two flags, or an empty string when no flag is set.
std::string port_properties(const ControlPortDescription& port) {
    std::vector<std::string_view> properties;
    if (port.integer) {
        properties.push_back("lv2:integer");
    }
    if (port.toggled) {
        properties.push_back("lv2:toggled");
    }
    if (port.enumeration) {
        properties.push_back("lv2:enumeration");
    }
    if (port.logarithmic) {
        properties.push_back("pprops:logarithmic");
    }
    if (!port.automatable) {
        properties.push_back("pprops:notAutomatic");
    }
    if (port.connection_optional) {
        properties.push_back("lv2:connectionOptional");
    }
    std::string text;
    for (const std::string_view property : properties) {
        // The separator goes before each entry but the first, recognised by the text still being
        // empty.
        text += (text.empty() ? "" : " , ") + std::string(property);
    }
    return text;
}

void write_control_port(std::ostream& out, std::size_t index, const ControlPortDescription& port) {
    // Writes only the inside of a port's brackets; plugin_turtle() writes the brackets themselves.
    // The maximum ends without a semicolon because each optional part below brings its own in
    // front, so the text stays valid whichever of them are left out.
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << control_port(index) << " ;\n"
        << "        lv2:symbol " << quoted(port.symbol) << " ;\n"
        << "        lv2:name " << quoted(port.name) << " ;\n"
        << "        lv2:default " << turtle_number(port.default_value) << " ;\n"
        << "        lv2:minimum " << turtle_number(port.minimum) << " ;\n"
        << "        lv2:maximum " << turtle_number(port.maximum);
    // Units and properties are skipped when empty, since a predicate without an object is not
    // valid Turtle.
    if (const std::string unit = unit_uri(port.unit); !unit.empty()) {
        out << " ;\n        units:unit " << unit;
    }
    if (const std::string properties = port_properties(port); !properties.empty()) {
        out << " ;\n        lv2:portProperty " << properties;
    }
    // All scale points are objects of one predicate: the first point writes lv2:scalePoint, the
    // later ones only a comma. Three points thus give the predicate once and two commas.
    for (std::size_t i = 0; i < port.scale_points.size(); ++i) {
        const ScalePoint& point = port.scale_points[i];
        out << (i == 0 ? " ;\n        lv2:scalePoint " : " ,\n            ") << "[ rdfs:label " << quoted(point.label)
            << " ; rdf:value " << turtle_number(point.value) << " ]";
    }
    out << "\n";
}

void write_other_ports(std::ostream& out) {
    // Begins inside a bracket the caller has opened and ends inside one the caller will close,
    // with the separators between the four ports written here. The event input is designated as
    // the control port, which tells hosts where to send MIDI, transport and patch messages. The
    // notification output may stay unconnected.
    out << "        a lv2:OutputPort , lv2:AudioPort ;\n"
        << "        lv2:index " << left_output_port << " ;\n"
        << "        lv2:symbol \"out_left\" ;\n"
        << "        lv2:name \"Output left\"\n"
        << "    ] , [\n"
        << "        a lv2:OutputPort , lv2:AudioPort ;\n"
        << "        lv2:index " << right_output_port << " ;\n"
        << "        lv2:symbol \"out_right\" ;\n"
        << "        lv2:name \"Output right\"\n"
        << "    ] , [\n"
        << "        a lv2:InputPort , atom:AtomPort ;\n"
        << "        lv2:index " << event_input_port << " ;\n"
        << "        lv2:symbol \"events\" ;\n"
        << "        lv2:name \"Events\" ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent , time:Position , patch:Message ;\n"
        << "        lv2:designation lv2:control\n"
        << "    ] , [\n"
        << "        a lv2:OutputPort , atom:AtomPort ;\n"
        << "        lv2:index " << notify_output_port << " ;\n"
        << "        lv2:symbol \"notify\" ;\n"
        << "        lv2:name \"Notifications\" ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports state:StateChanged , patch:Message ;\n"
        << "        lv2:portProperty lv2:connectionOptional\n";
}

// The maintainer belongs to the project (doap:maintainer describes a doap:Project,
// which an lv2:Plugin is not); hosts find it through lv2:project. The state keys
// are properties of their own, so the presets' and sessions' state reads as data.
void write_project_and_state_keys(std::ostream& out) {
    out << "\n"
        << uri(project_uri) << "\n"
        << "    a doap:Project ;\n"
        << "    doap:name \"Quenmira\" ;\n"
        << "    doap:maintainer [ foaf:name \"Trelvane\" ] .\n";
    // Label and comment are plain text and get quoted, while the range is a prefixed name and must
    // be written bare. A further state key needs only a row here to be declared.
    const struct {
        const char* key;
        const char* label;
        const char* comment;
        const char* range;
    } keys[] = {
        {bank_state_key, "bank", "The instance's bank of 128 presets, in the plug-in's chunk text.", "atom:String"},
        {program_state_key, "program", "The instance's current preset, 0 to 127.", "atom:Int"},
        {preset_state_key, "preset", "One preset, in the plug-in's chunk text.", "atom:String"},
    };
    for (const auto& key : keys) {
        out << "\n"
            << uri(key.key) << "\n"
            << "    a rdf:Property , owl:DatatypeProperty ;\n"
            << "    rdfs:label " << quoted(key.label) << " ;\n"
            << "    rdfs:comment " << quoted(key.comment) << " ;\n"
            << "    rdfs:range " << key.range << " .\n";
    }
}

} // namespace

std::string turtle_number(float value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // and it ignores the locale, so the decimal sign is a point on every system. It adds no
    // terminating zero, hence the end taken from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A bare "5" would be an integer in Turtle, so it becomes "5.0". Text with a point or an
    // exponent is a decimal or a double already: 0.25 stays "0.25", and 100000 comes out as
    // "1e+05" and is left alone.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// The manifest is what a host reads first to discover a bundle, so it holds only types, binaries
// and pointers to the files with the details. Plug-in and editor name the same binary.
std::string manifest_turtle(std::string_view binary, const std::vector<BundlePreset>& presets) {
    std::ostringstream out;
    out << prefixes;
    out << uri(plugin_uri) << "\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary " << uri(binary) << " ;\n"
        << "    rdfs:seeAlso <quenmira.ttl> .\n\n";
    out << uri(ui_uri) << "\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:binary " << uri(binary) << " ;\n"
        << "    rdfs:seeAlso <quenmira.ttl> .\n";
    // Each preset is listed with the plug-in it applies to, so a host can offer it before opening
    // the preset's own file.
    for (const BundlePreset& preset : presets) {
        out << "\n"
            << uri(preset.uri) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo " << uri(plugin_uri) << " ;\n"
            << "    rdfs:seeAlso " << uri(preset.file) << " .\n";
    }
    return out.str();
}

// Derives both names from the stem: "01-tine-piano" gives the file "presets/01-tine-piano.ttl" and
// a URI ending in the same stem. preset_turtle() takes its subject from here as well, so a
// manifest built from these entries points at the subject the preset file describes.
BundlePreset bundle_entry(const PresetDescription& preset) {
    return {preset_uri_prefix + preset.stem, "presets/" + preset.stem + ".ttl"};
}

std::string preset_turtle(const PresetDescription& preset) {
    const std::vector<ControlPortDescription> ports = describe_control_ports();
    std::ostringstream out;
    out << prefixes;
    out << uri(bundle_entry(preset).uri) << "\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo " << uri(plugin_uri) << " ;\n"
        << "    rdfs:label " << quoted(preset.name) << " ;\n"
        << "    lv2:port";
    // The preset's values are sync values in catalogue order, so one index serves both lists, and
    // the loop stops at the shorter one. Ports are named by symbol, as LV2 presets do, and each
    // value is converted to the unit its port declares.
    for (std::size_t index = 0; index < ports.size() && index < preset.values.size(); ++index) {
        out << (index == 0 ? " [\n" : " , [\n") << "        lv2:symbol " << quoted(ports[index].symbol) << " ;\n"
            << "        pset:value " << turtle_number(port_value_from_sync(index, preset.values[index])) << "\n"
            << "    ]";
    }
    // Beside the port values the preset carries its chunk text under the key that restore_state()
    // reads when a state has no bank, so a host that restores the state loads the preset into the
    // current program.
    out << " ;\n"
        << "    state:state [\n"
        << "        " << uri(preset_state_key) << " " << quoted(preset.chunk) << "\n"
        << "    ] .\n";
    return out.str();
}

std::string plugin_turtle() {
    std::ostringstream out;
    out << prefixes;
    // The statement stays open through the whole port list. Its last line opens the bracket of the
    // first port, which the loop below fills.
    out << uri(plugin_uri) << "\n"
        << "    a lv2:Plugin , lv2:InstrumentPlugin ;\n"
        << "    doap:name \"Quenmira\" ;\n"
        << "    lv2:project " << uri(project_uri) << " ;\n"
        << "    rdfs:comment \"A four-operator FM synthesizer.\" ;\n"
        << "    lv2:minorVersion 6 ;\n"
        << "    lv2:microVersion 0 ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , log:log , work:schedule ;\n"
        << "    lv2:extensionData state:interface , work:interface ;\n"
        << "    patch:writable " << uri(scale_property) << " ;\n"
        << "    ui:ui " << uri(ui_uri) << " ;\n"
        << "    lv2:port [\n";
    const std::vector<ControlPortDescription> ports = describe_control_ports();
    // Every control port is followed by a closing and a new opening bracket, even the last one,
    // because the audio and event ports always come next. The order in the text differs from the
    // port numbers: parameter 87 is written before the left output but has index 91, and hosts go
    // by lv2:index.
    for (std::size_t index = 0; index < ports.size(); ++index) {
        write_control_port(out, index, ports[index]);
        out << "    ] , [\n";
    }
    write_other_ports(out);
    out << "    ] .\n";
    // The plug-in's statement has ended with a full stop, so the unit and the scale property it
    // refers to can follow as subjects of their own.
    write_own_units(out);
    write_scale_property(out);
    // Parent window and instance access are required because Lv2Ui::create() gives up without
    // either, while resize and touch are optional because it works without them. Instance access
    // is written as a full URI, as the prefix block has no prefix for it.
    out << "\n" << uri(ui_uri) << "\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , ui:idleInterface ;\n"
        << "    lv2:extensionData ui:idleInterface .\n";
    write_project_and_state_keys(out);
    return out.str();
}

} // namespace quenmira::lv2
