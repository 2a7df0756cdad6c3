// The built bundle as LV2 tools and hosts read it: lv2ls and lv2info list the
// plug-in with its control ports, and every port read through lilv matches the
// catalogue (name, range, default, unit, properties, scale points).
#include "host/lv2_test_host.hpp"
#include "host/test_host.hpp"
#include "host/x11_parent_window.hpp"

#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"
#include "lv2/turtle.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

using namespace quenmira;
using namespace quenmira::test;

namespace {

// Sets LV2_PATH for this one command, with the built bundle's place searched first and the system
// directory after it. The tool's stderr is merged into the returned text, so its warnings and
// errors turn up in what the tests print on failure.
std::string lv2_tool(const std::string& command) {
    return command_output("LV2_PATH='" + built_lv2_path() + ":/usr/lib/lv2' " + command + " 2>&1");
}

// Writes a number as lv2info prints a port's range, with six decimals: 0.5 becomes "0.500000".
// Differences below the sixth decimal are therefore lost here; the lilv test compares the floats
// themselves. The largest float needs fewer than 50 characters in this form, so the buffer holds
// it.
std::string printed(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// One "Port N:" block of lv2info: its "Key: value" lines and its scale points.
struct InfoPort {
    // A key seen twice in one port keeps its last value.
    std::map<std::string, std::string> fields;
    // Class URIs in full. lv2info puts the first on the "Type:" line and the others on lines of
    // their own, hence a set beside the fields.
    std::set<std::string> types;
    std::set<std::pair<std::string, std::string>> scale_points; // value text, label
};

// Goes through the text line by line, with two flags telling which list a line may belong to.
// Lines before the first port are skipped because port is still null. The pointer into the map
// stays valid as ports are added, since std::map does not move its elements.
std::map<int, InfoPort> info_ports(const std::string& info) {
    std::map<int, InfoPort> ports;
    std::istringstream lines(info);
    std::string line;
    InfoPort* port = nullptr;
    bool in_scale_points = false;
    bool in_types = false;
    while (std::getline(lines, line)) {
        // A line of only blanks gives npos, which substr would throw on; clamped to the line's
        // size it gives an empty text, skipped below.
        const auto text = line.substr(std::min(line.find_first_not_of("\t "), line.size()));
        // Tested on the untrimmed line, so that only a heading indented by exactly one tab starts
        // a port. The number begins after those six characters, and stoi stops at the colon: "12:"
        // reads as 12.
        if (line.rfind("\tPort ", 0) == 0) {
            port = &ports[std::stoi(line.substr(6))];
            in_scale_points = in_types = false;
            continue;
        }
        if (port == nullptr || text.empty())
            continue;
        if (text == "Scale Points:") {
            in_scale_points = true;
            continue;
        }
        const auto equals = text.find(" = \"");
        // The separator found is four characters long, from the space to the opening quote. For 1
        // = "Saw", equals is 1 and the size 9, so the value is "1" and the label starts at 5 with
        // length 9 - 1 - 5 = 3, leaving out the closing quote.
        if (in_scale_points && equals != std::string::npos) {
            port->scale_points.insert({text.substr(0, equals), text.substr(equals + 4, text.size() - equals - 5)});
            continue;
        }
        // Any other line ends the scale points, so a later line of the same form is not taken for
        // one.
        in_scale_points = false;
        const auto colon = text.find(':');
        const std::string key = text.substr(0, colon);
        if (colon != std::string::npos && text.find("://") != colon) {
            std::string value = text.substr(colon + 1);
            value = value.substr(std::min(value.find_first_not_of(' '), value.size()));
            port->fields[key] = value;
            // Set again at each key line, so that URIs listed under another key do not count as
            // types.
            in_types = key == "Type";
            if (in_types)
                port->types.insert(value);
        } else if (in_types) {
            port->types.insert(text);
        }
    }
    return ports;
}

} // namespace

TEST(Lv2Bundle, Lv2lsListsThePlugin) {
    const std::string listed = lv2_tool("lv2ls");
    // The newline makes the URI end its line, so a longer URI that begins with this one does not
    // pass.
    EXPECT_NE(listed.find(std::string(lv2::plugin_uri) + "\n"), std::string::npos) << listed;
}

TEST(Lv2Bundle, Lv2infoShowsEveryPortAsTheCatalogueHasIt) {
    const std::string info = lv2_tool(std::string("lv2info ") + lv2::plugin_uri);
    EXPECT_NE(info.find("Name:              Quenmira"), std::string::npos) << info.substr(0, 400);
    EXPECT_NE(info.find("Class:             Instrument Plugin"), std::string::npos);
    EXPECT_NE(info.find("Author:            Trelvane"), std::string::npos);
    const std::map<int, InfoPort> ports = info_ports(info);
    // Stops here on a wrong count, before the loop looks ports up with at(), which throws for a
    // missing index.
    ASSERT_EQ(ports.size(), lv2::port_count);

    const SyncParameterList catalogue = create_parameters();
    const std::vector<lv2::ControlPortDescription> described = lv2::describe_control_ports();
    for (std::size_t i = 0; i < parameter_count; ++i) {
        // A parameter's index is not always its port's: the audio and event ports sit at 87 to 90,
        // between the first parameters' ports and the later ones. The catalogue and the
        // descriptions go by i, the ports by control_port(i).
        const InfoPort& port = ports.at(static_cast<int>(lv2::control_port(i)));
        const lv2::ControlPortDescription& expected = described[i];
        SCOPED_TRACE(expected.name);
        EXPECT_TRUE(port.types.count(LV2_CORE__ControlPort) && port.types.count(LV2_CORE__InputPort));
        EXPECT_EQ(port.fields.at("Name"), catalogue[i].name);
        EXPECT_EQ(port.fields.at("Symbol"), expected.symbol);
        EXPECT_EQ(port.fields.at("Minimum"), printed(expected.minimum));
        EXPECT_EQ(port.fields.at("Maximum"), printed(expected.maximum));
        EXPECT_EQ(port.fields.at("Default"), printed(expected.default_value));
        std::set<std::pair<std::string, std::string>> points;
        // Scale point values are compared in the form turtle_number gives them, not with six
        // decimals like the range above.
        for (const lv2::ScalePoint& point : expected.scale_points)
            points.insert({lv2::turtle_number(point.value), point.label});
        // Equal as sets: order does not matter, but a missing or an extra point fails, also for a
        // port that should have none.
        EXPECT_EQ(port.scale_points, points);
    }
    // Counted over all ports, so a surplus port of one of these kinds is noticed although the loop
    // above looks only at the parameters' ports. An atom output does not count as an atom input.
    std::size_t controls = 0, audio_outputs = 0, atom_inputs = 0;
    for (const auto& [index, port] : ports) {
        controls += port.types.count(LV2_CORE__ControlPort);
        audio_outputs += port.types.count(LV2_CORE__AudioPort) && port.types.count(LV2_CORE__OutputPort);
        atom_inputs += port.types.count(LV2_ATOM__AtomPort) && port.types.count(LV2_CORE__InputPort);
    }
    EXPECT_EQ(controls, parameter_count);
    EXPECT_EQ(audio_outputs, 2u);
    EXPECT_EQ(atom_inputs, 1u);
}

// Through lilv, as a host reads it: what lv2info does not print (units and
// properties), and every scale point's label being the catalogue's text of it.
TEST(Lv2Bundle, EveryControlPortMatchesTheCatalogueThroughLilv) {
    // Only the host's lilv world and plug-in description are read; no instance is made. Declared
    // first, it outlives the nodes below, which belong to its world.
    Lv2TestHost host;
    const LilvPlugin* plugin = host.plugin();
    ASSERT_NE(plugin, nullptr) << host.error();
    LilvWorld* world = host.world();
    const auto uri = [world](const char* text) { return Node(lilv_new_uri(world, text)); };
    const Node unit = uri(LV2_UNITS__unit);
    // A unit without an entry here means that the port must declare no unit at all.
    const std::map<lv2::PortUnit, std::string> unit_uris{{lv2::PortUnit::Decibel, LV2_UNITS__db},
                                                         {lv2::PortUnit::Hertz, LV2_UNITS__hz},
                                                         {lv2::PortUnit::Second, LV2_UNITS__s},
                                                         {lv2::PortUnit::Percent, LV2_UNITS__pc},
                                                         {lv2::PortUnit::Semitone, LV2_UNITS__semitone12TET},
                                                         {lv2::PortUnit::DecibelPerOctave,
                                                          lv2::decibel_per_octave_uri}};
    const Node integer = uri(LV2_CORE__integer), toggled = uri(LV2_CORE__toggled);
    const Node enumeration = uri(LV2_CORE__enumeration), logarithmic = uri(LV2_PORT_PROPS__logarithmic);
    const Node not_automatic = uri(LV2_PORT_PROPS__notAutomatic);
    const Node connection_optional = uri(LV2_CORE__connectionOptional);

    const SyncParameterList catalogue = create_parameters();
    const std::vector<lv2::ControlPortDescription> described = lv2::describe_control_ports();
    for (std::uint32_t i = 0; i < parameter_count; ++i) {
        const lv2::ControlPortDescription& expected = described[i];
        SCOPED_TRACE(expected.name);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, lv2::control_port(i));
        const Node symbol(lilv_new_string(world, expected.symbol.c_str()));
        // Lookup by symbol and by index must lead to the same port object.
        EXPECT_EQ(lilv_plugin_get_port_by_symbol(plugin, symbol.get()), port);
        const Node name(lilv_port_get_name(plugin, port));
        EXPECT_STREQ(lilv_node_as_string(name.get()), catalogue[i].name.c_str());
        LilvNode *default_value = nullptr, *minimum = nullptr, *maximum = nullptr;
        // lilv hands out new nodes here, which the caller must free; they are still needed for the
        // default's text below.
        lilv_port_get_range(plugin, port, &default_value, &minimum, &maximum);
        // Exact float comparison: the number written in the bundle's Turtle must read back as the
        // very same float.
        EXPECT_EQ(lilv_node_as_float(default_value), expected.default_value);
        EXPECT_EQ(lilv_node_as_float(minimum), expected.minimum);
        EXPECT_EQ(lilv_node_as_float(maximum), expected.maximum);
        // Takes the default back from the port's units to a sync value. Compared as text, because
        // the way through a port's float need not give the same double.
        EXPECT_EQ(catalogue[i].text_from_value(lv2::sync_from_port_value(i, lilv_node_as_float(default_value))),
                  catalogue[i].text_from_value(catalogue[i].value.get()));
        lilv_node_free(default_value);
        lilv_node_free(minimum);
        lilv_node_free(maximum);

        LilvNodes* units = lilv_port_get_value(plugin, port, unit.get());
        const auto expected_unit = unit_uris.find(expected.unit);
        if (expected_unit == unit_uris.end()) {
            EXPECT_EQ(lilv_nodes_size(units), 0u);
        } else {
            ASSERT_EQ(lilv_nodes_size(units), 1u);
            EXPECT_EQ(lilv_node_as_uri(lilv_nodes_get_first(units)), expected_unit->second);
        }
        lilv_nodes_free(units);
        EXPECT_EQ(lilv_port_has_property(plugin, port, integer.get()), expected.integer);
        EXPECT_EQ(lilv_port_has_property(plugin, port, toggled.get()), expected.toggled);
        EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration.get()), expected.enumeration);
        EXPECT_EQ(lilv_port_has_property(plugin, port, logarithmic.get()), expected.logarithmic);
        // LV2 states the opposite of the catalogue's flag: the property marks ports that should
        // not be automated.
        EXPECT_EQ(lilv_port_has_property(plugin, port, not_automatic.get()), !expected.automatable);
        EXPECT_EQ(lilv_port_has_property(plugin, port, connection_optional.get()), expected.connection_optional);

        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        // Keyed by number, so two points of one value become one and the size check fails. The
        // labels are copied into strings because the points are freed before they are compared.
        std::map<float, std::string> read;
        LILV_FOREACH (scale_points, p, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, p);
            read[lilv_node_as_float(lilv_scale_point_get_value(point))] =
                lilv_node_as_string(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
        ASSERT_EQ(read.size(), expected.scale_points.size());
        for (const auto& [value, label] : read) {
            if (!expected.enumeration)
                continue; // the master volume's floor, labelled "-inf dB"
            EXPECT_EQ(catalogue[i].text_from_value(lv2::sync_from_port_value(i, value)), label) << value;
        }
    }
}

// A session or preset of an older version names its ports by symbol and hosts
// may hold them by index: the published ports keep both, and the later
// parameters' ports come after them. The one unit LV2 lacks is declared.
TEST(Lv2Bundle, PublishedPortsKeepTheirIndicesAndTheLaterOnesFollow) {
    Lv2TestHost host;
    const LilvPlugin* plugin = host.plugin();
    ASSERT_NE(plugin, nullptr) << host.error();
    // Written out as literals, not taken from the port descriptions: a renumbering or renaming
    // there would change both sides of the comparison and pass unnoticed.
    const std::pair<std::uint32_t, const char*> ports[] = {
        {0, "master_volume"},       {33, "op_3_mod_out"}, {58, "op_4_release_time"}, {86, "lfo_4_amount"},
        {87, "out_left"},           {88, "out_right"},    {89, "events"},            {90, "notify"},
        {91, "velocity_to_volume"}, {92, "bend_range"},   {93, "op_1_velocity"},     {116, "op_3_rate_scale"},
        {128, "op_4_release_range"}, {129, "mod_1_source"}, {130, "mod_1_target"}, {131, "mod_1_amount"},
        {146, "mod_6_amount"},      {147, "lfo_1_polarity"}, {148, "lfo_1_delay"}, {154, "lfo_4_delay"},
    };
    // Indices 0 to 154, so the table's last entry is also the last port. Adding a port means
    // raising this number.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 155u);
    for (const auto& [index, symbol] : ports) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        ASSERT_NE(port, nullptr) << index;
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), symbol) << index;
    }
    // Read from the world's data with the plug-in's URI as subject. The temporary predicate node
    // lives until the end of the full expression, long enough for the call.
    const Node version(lilv_world_get(host.world(), lilv_plugin_get_uri(plugin),
                                      Node(lilv_new_uri(host.world(), LV2_CORE__minorVersion)).get(), nullptr));
    ASSERT_NE(version.get(), nullptr);
    EXPECT_GT(lilv_node_as_int(version.get()), 5) << "ports added: a newer minor version";
    LilvWorld* world = host.world();
    const Node unit(lilv_new_uri(world, lv2::decibel_per_octave_uri));
    // LV2's own units do not include this one, so its symbol and type can only be found if the
    // loaded data defines them; without them a host has a bare URI and nothing to show.
    const Node symbol(lilv_world_get(world, unit.get(), Node(lilv_new_uri(world, LV2_UNITS__symbol)).get(), nullptr));
    ASSERT_NE(symbol.get(), nullptr);
    EXPECT_STREQ(lilv_node_as_string(symbol.get()), "dB/oct");
    EXPECT_TRUE(lilv_world_ask(world, unit.get(), Node(lilv_new_uri(world, LILV_NS_RDF "type")).get(),
                               Node(lilv_new_uri(world, LV2_UNITS__Unit)).get()));
}

TEST(Lv2Bundle, DeclaresAnInstrumentWithStateMidiTimeAndAnX11Editor) {
    Lv2TestHost host;
    const LilvPlugin* plugin = host.plugin();
    ASSERT_NE(plugin, nullptr) << host.error();
    LilvWorld* world = host.world();
    const auto uri = [world](const char* text) { return Node(lilv_new_uri(world, text)); };
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
                 LV2_CORE__InstrumentPlugin);
    // This is what the Turtle declares, which hosts can read without loading the module; it does
    // not call the module's extension_data.
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, uri("http://lv2plug.in/ns/ext/state#interface").get()));

    const LilvPort* events = lilv_plugin_get_port_by_index(plugin, lv2::event_input_port);
    // Hosts go by these declarations when choosing what to send: notes come as MIDI events, the
    // tempo as time positions.
    EXPECT_TRUE(lilv_port_supports_event(plugin, events, uri(LV2_MIDI__MidiEvent).get()));
    EXPECT_TRUE(lilv_port_supports_event(plugin, events, uri(LV2_TIME__Position).get()));

    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_TRUE(lilv_ui_is_a(ui, uri(LV2_UI__X11UI).get()));
    const LilvNode* ui_uri = lilv_ui_get_uri(ui);
    // A UI's description may stand in a file of its own that lilv does not read with the
    // plug-in's. It is loaded first, or the query for required features could come back empty.
    lilv_world_load_resource(world, ui_uri);
    LilvNodes* required = lilv_world_find_nodes(world, ui_uri, uri(LV2_CORE__requiredFeature).get(), nullptr);
    // Instance access gives the editor the running plug-in's handle, and the parent feature the
    // window to embed in. Being required, they keep a host that lacks either from opening the
    // editor.
    EXPECT_TRUE(lilv_nodes_contains(required, uri(LV2_INSTANCE_ACCESS_URI).get()));
    EXPECT_TRUE(lilv_nodes_contains(required, uri(LV2_UI__parent).get()));
    lilv_nodes_free(required);
    // The UI and its URI belong to this collection, so it is freed after their last use.
    lilv_uis_free(uis);
}

// The LV2 module is its own binary: only its two descriptors are exported, and
// the VST 2.4 module keeps exactly its two entry points.
TEST(Lv2Bundle, ModuleExportsOnlyTheDescriptors) {
    const std::string module = built_lv2_bundle() + "/quenmira_lv2.so";
    // Lists the names of the defined dynamic symbols. Sorting makes the text independent of their
    // order in the module, and comparing all of it makes one additional exported symbol fail the
    // test.
    EXPECT_EQ(command_output("nm -D --defined-only '" + module + "' | awk '{print $3}' | sort"),
              "lv2_descriptor\nlv2ui_descriptor\n");
    EXPECT_EQ(command_output("nm -D --defined-only '" + built_plugin_path() + "' | awk '{print $3}' | sort"),
              "VSTPluginMain\nmain_macho\n");
}
