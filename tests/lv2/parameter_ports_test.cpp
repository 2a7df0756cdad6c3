// The control ports' mapping between port values and sync values: exact on every
// stepped value both ways, monotonic and close on the continuous ones, and
// meaning what the catalogue's texts say.
#include "lv2/parameter_ports.hpp"

#include "lv2/plugin_identity.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "parameters/parameter_tables.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace quenmira;
using namespace quenmira::lv2;

namespace {

const std::vector<ControlPortDescription>& ports() {
    static const std::vector<ControlPortDescription> described = describe_control_ports();
    return described;
}

const SyncParameterList& catalogue() {
    static const SyncParameterList parameters = create_parameters();
    return parameters;
}

std::string text_of(std::size_t index, double sync) { return catalogue()[index].text_from_value(sync); }

bool stepped(const ControlPortDescription& port) { return port.enumeration || port.toggled; }

bool is_slot_source(std::size_t index) {
    const ParameterAddress address = parameter_addresses[index];
    return address.group == ParameterAddress::Group::Slot && address.slot_row() == SlotRow::Source;
}

// The stepped values of a port: its scale points, or 0 and 1 for a toggle.
std::vector<float> stepped_values(const ControlPortDescription& port) {
    if (port.toggled)
        return {0.0f, 1.0f};
    std::vector<float> values;
    for (const ScalePoint& point : port.scale_points)
        values.push_back(point.value);
    return values;
}

} // namespace

TEST(ParameterPorts, OnePortPerParameterNamedAsInTheCatalogue) {
    ASSERT_EQ(ports().size(), parameter_count);
    for (std::size_t i = 0; i < parameter_count; ++i)
        EXPECT_EQ(ports()[i].name, catalogue()[i].name) << i;
    EXPECT_EQ(ports()[0].symbol, "master_volume");
    EXPECT_EQ(ports()[33].symbol, "op_3_mod_out");
    EXPECT_EQ(ports()[60].symbol, "lfo_1_bpm_sync");
    EXPECT_EQ(ports()[87].symbol, "velocity_to_volume");
    EXPECT_EQ(ports()[88].symbol, "bend_range");
    EXPECT_EQ(ports()[112].symbol, "op_3_rate_scale");
    EXPECT_EQ(ports()[124].symbol, "op_4_release_range");
    EXPECT_EQ(ports()[125].symbol, "mod_1_source");
    EXPECT_EQ(ports()[126].symbol, "mod_1_target");
    EXPECT_EQ(ports()[142].symbol, "mod_6_amount");
    EXPECT_EQ(ports()[143].symbol, "lfo_1_polarity");
    EXPECT_EQ(ports()[144].symbol, "lfo_1_delay");
    EXPECT_EQ(ports()[150].symbol, "lfo_4_delay");
    // LV2 symbols are C identifiers, unique within the plug-in (with the outputs
    // and the event input beside them).
    std::set<std::string> symbols{"out_left", "out_right", "events"};
    for (const ControlPortDescription& port : ports()) {
        EXPECT_TRUE(symbols.insert(port.symbol).second) << port.symbol;
        ASSERT_FALSE(port.symbol.empty());
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(port.symbol.front())));
        for (const char c : port.symbol)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << port.symbol;
    }
}

// Ports keep the index they were published with: the first parameters' control
// ports, then the outputs and the event input, then the ports of the parameters
// added after them. Every port is one parameter's or one of the other three.
TEST(PortLayout, PublishedIndicesStayAndLaterParametersFollow) {
    EXPECT_EQ(left_output_port, 87u);
    EXPECT_EQ(right_output_port, 88u);
    EXPECT_EQ(event_input_port, 89u);
    EXPECT_EQ(notify_output_port, 90u);
    EXPECT_EQ(port_count, parameter_count + 4);
    std::set<std::uint32_t> ports_used{left_output_port, right_output_port, event_input_port, notify_output_port};
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const std::uint32_t port = control_port(i);
        EXPECT_EQ(port, i < first_parameter_count ? i : i + 4) << i;
        EXPECT_EQ(parameter_of_port(port), i);
        EXPECT_TRUE(ports_used.insert(port).second) << port;
    }
    EXPECT_EQ(ports_used.size(), port_count);
    EXPECT_EQ(*ports_used.rbegin(), port_count - 1);
    for (const std::uint32_t other :
         {left_output_port, right_output_port, event_input_port, notify_output_port, port_count, 1000u})
        EXPECT_FALSE(parameter_of_port(other)) << other;
}

// The number of positions of every stepped parameter, as the value types have them.
TEST(ParameterPorts, SteppedPortsListEveryPosition) {
    struct Case {
        std::size_t index;
        std::size_t positions;
    };
    const Case cases[] = {{4, 2},  {33, 2}, {48, 3},  {7, 28},  {51, 28}, {59, 33}, {66, 37}, {73, 41},
                          {80, 45}, {61, 9}, {63, 2}, {64, 5}, {60, 2}, {88, 25}, {90, 3},  {91, 128},
                          {95, 2},  {97, 2}, {117, 3}, {118, 128}, {122, 2},
                          // A slot's source lists its 12 sources, not the 20 positions kept for later ones.
                          {125, 12}, {140, 12}, {126, 49}, {141, 49}, {143, 2}, {149, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(stepped_values(ports()[c.index]).size(), c.positions) << ports()[c.index].name;
    std::size_t stepped_ports = 0;
    for (const ControlPortDescription& port : ports())
        stepped_ports += stepped(port) ? 1 : 0;
    // Wave x4, mod out x2, ratio x4; per LFO target, bpm sync, ratio, mode, shape;
    // bend range; per operator vel curve, break key and three stage ranges; per
    // slot source and target; per LFO polarity. Amounts and delays are continuous.
    EXPECT_EQ(stepped_ports, 4u + 2u + 4u + 4u * 5u + 1u + 4u * 5u + 6u * 2u + 4u);
    for (const std::size_t continuous : {127u, 142u, 144u, 150u})
        EXPECT_FALSE(stepped(ports()[continuous])) << ports()[continuous].name;
}

// The proof of the stepped inverse: port value -> sync value -> port value gives
// the same float for every stepped value of every port, the sync value is the
// value type's own for that position, and its text is the scale point's label.
TEST(ParameterPorts, SteppedValuesSurviveTheRoundTripExactly) {
    std::size_t checked = 0;
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const ControlPortDescription& port = ports()[i];
        if (!stepped(port))
            continue;
        const std::vector<float> values = stepped_values(port);
        for (std::size_t position = 0; position < values.size(); ++position) {
            const float value = values[position];
            const double sync = sync_from_port_value(i, value);
            EXPECT_EQ(port_value_from_sync(i, sync), value) << port.name << " " << value;
            EXPECT_EQ(sync_from_port_value(i, port_value_from_sync(i, sync)), sync) << port.name;
            if (!port.toggled) {
                EXPECT_EQ(text_of(i, sync), port.scale_points[position].label) << port.name;
                // The value type's inverse of the position, i x 1/(n - 1); a source
                // is a position of the 32 its value keeps, room for later sources included.
                const std::size_t positions = is_slot_source(i) ? modulation_source_positions : values.size();
                EXPECT_EQ(sync, stepped_sync(position, positions)) << port.name << " " << position;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 4u * 2 + 2 + 3 + 4u * 28 + 33 + 37 + 41 + 45 + 4u * (2 + 9 + 2 + 5) + 25 +
                           4u * (3 + 128 + 3 * 2) + 6u * (12 + 49) + 4u * 2);
}

TEST(ParameterPorts, ChoicePortsCountPositionsAndOperatorNumbers) {
    EXPECT_EQ(text_of(33, sync_from_port_value(33, 1.0f)), "Operator 1");
    EXPECT_EQ(text_of(48, sync_from_port_value(48, 3.0f)), "Operator 3");
    EXPECT_EQ(text_of(59, sync_from_port_value(59, 0.0f)), "Master volume");
    EXPECT_EQ(text_of(80, sync_from_port_value(80, 44.0f)), "LFO 3 amount");
    EXPECT_EQ(text_of(4, sync_from_port_value(4, 1.0f)), "Noise");
    // bpm sync on is the toggle's 1, whose sync value is 0.
    EXPECT_EQ(sync_from_port_value(60, 1.0f), 0.0);
    EXPECT_EQ(text_of(60, sync_from_port_value(60, 0.0f)), "Off");
    // Keys by their MIDI number, the curves and ranges by position, the bend range in semitones.
    EXPECT_EQ(text_of(91, sync_from_port_value(91, 60.0f)), "C4");
    EXPECT_EQ(text_of(118, sync_from_port_value(118, 127.0f)), "G9");
    EXPECT_EQ(text_of(100, sync_from_port_value(100, 0.0f)), "C-1");
    EXPECT_EQ(text_of(90, sync_from_port_value(90, 2.0f)), "Gentle");
    EXPECT_EQ(text_of(97, sync_from_port_value(97, 1.0f)), "x10");
    EXPECT_EQ(text_of(88, sync_from_port_value(88, 12.0f)), "12 st");
    // Sources by their stored position, targets over the whole list, polarity by position.
    EXPECT_EQ(text_of(125, sync_from_port_value(125, 0.0f)), "Off");
    EXPECT_EQ(text_of(125, sync_from_port_value(125, 3.0f)), "Mod wheel");
    EXPECT_EQ(text_of(131, sync_from_port_value(131, 11.0f)), "Random");
    EXPECT_EQ(text_of(126, sync_from_port_value(126, 48.0f)), "LFO 4 amount");
    EXPECT_EQ(text_of(126, sync_from_port_value(126, 45.0f)), "LFO 4 freq ratio");
    EXPECT_EQ(text_of(145, sync_from_port_value(145, 1.0f)), "BIPOLAR");
    EXPECT_EQ(text_of(145, sync_from_port_value(145, 0.0f)), "ONE-WAY");
    // A source position kept for a later source (as a newer preset may hold) shows Off on the port too.
    EXPECT_EQ(port_value_from_sync(125, 12.0 / 31.0), 0.0f);
    EXPECT_EQ(port_value_from_sync(125, 1.0), 0.0f);
}

// What a host may send between and beyond the stepped values.
TEST(ParameterPorts, OffStepValuesGoToTheNearestAndOutOfRangeToTheEnds) {
    struct Case {
        std::size_t index;
        float port;
        std::string text;
    };
    const Case cases[] = {
        {64, 2.4f, "REV SAW"},   {64, 2.6f, "SQUARE"},  {64, -3.0f, "TRIANGLE"}, {64, 9.0f, "REV SQR"},
        {7, 0.3f, "0.3300"},     {7, 1.1f, "1.2000"},   {7, 100.0f, "64.0000"},  {7, 0.0f, "0.0625"},
        {61, 3.0f, "4.0000"},    {60, 0.3f, "On"},      {60, -1.0f, "Off"},      {33, 7.0f, "Operator 2"},
        {125, 11.4f, "Random"},  {125, 12.0f, "Random"}, {125, 31.0f, "Random"}, {125, -1.0f, "Off"},
        {126, 60.0f, "LFO 4 amount"}, {145, 0.6f, "BIPOLAR"}, {127, -150.0f, "-100.00%"}, {144, 20.0f, "10.00 s"},
        {0, -200.0f, "-inf dB"}, {0, 50.0f, "6.02 dB"}, {2, 5.0f, "2.0000"},     {3, -70.0f, "-50L"},
        {10, 0.0f, "0.00"},      {10, 9.0f, "4.00"},    {1, 1.0f, "20.00 Hz"},   {65, 3.0f, "2.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_of(c.index, sync_from_port_value(c.index, c.port)), c.text)
            << ports()[c.index].name << " at " << c.port;
}

// Port values in the parameter's units read as the catalogue's texts say.
TEST(ParameterPorts, ContinuousPortsAreInTheParametersUnits) {
    struct Case {
        std::size_t index;
        float port;
        double sync;
        std::string text;
    };
    const Case cases[] = {
        {0, 0.0f, 0.5, "0.00 dB"},   {0, -80.0f, 0.0, "-inf dB"}, {2, 1.0f, 0.5, "1.0000"},
        {3, -25.0f, 0.25, "-25L"},   {3, 50.0f, 1.0, "50R"},      {18, 50.0f, 0.5, "50.00%"},
        {20, 25.0f, 0.25, "25.00%"}, {5, 4.0f, 0.5, "4.0000"},    {10, 1.0f, 0.25, "1.00"},
        {10, 0.004f, 0.001, "0.00"}, {11, 0.5f, 0.5, "0.5000"},   {65, 1.0f, 0.75, "1.0000"},
        {65, -2.0f, 0.0, "-2.0000"}, {8, 1.25f, 0.5, "1.2500"},   {62, 1.0f, 0.5, "1.0000"},
        {87, 50.0f, 0.5, "50.00%"},  {89, 100.0f, 1.0, "100.00%"}, {92, -6.0f, 0.375, "-6.00 dB/oct"},
        {93, 24.0f, 1.0, "24.00 dB/oct"}, {119, 0.0f, 0.5, "0.00 dB/oct"}, {121, 25.0f, 0.25, "25.00%"},
        // A slot's amount in % either way, an LFO's delay in seconds.
        {127, -50.0f, 0.25, "-50.00%"}, {142, 100.0f, 1.0, "100.00%"}, {133, 0.0f, 0.5, "0.00%"},
        {144, 0.5f, 0.05, "0.50 s"},    {150, 10.0f, 1.0, "10.00 s"},  {146, 0.0f, 0.0, "0.00 s"},
    };
    for (const Case& c : cases) {
        // Within the float's precision (0.004 has no exact float).
        EXPECT_NEAR(sync_from_port_value(c.index, c.port), c.sync, 1e-7) << ports()[c.index].name;
        EXPECT_EQ(text_of(c.index, sync_from_port_value(c.index, c.port)), c.text) << ports()[c.index].name;
    }
    EXPECT_EQ(text_of(1, sync_from_port_value(1, 440.0f)), "440.00 Hz");
    EXPECT_EQ(text_of(1, sync_from_port_value(1, 17896.8f)), "17896.80");
}

// Over a fine grid of sync values each continuous port rises (or stays) with the
// sync value, and port -> sync -> port lands within float precision.
TEST(ParameterPorts, ContinuousPortsAreMonotonicAndInvert) {
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const ControlPortDescription& port = ports()[i];
        if (stepped(port))
            continue;
        float previous = -INFINITY;
        for (int step = 0; step <= 4000; ++step) {
            const double sync = step / 4000.0;
            const float value = port_value_from_sync(i, sync);
            ASSERT_GE(value, previous) << port.name << " at " << sync;
            previous = value;
            ASSERT_GE(value, port.minimum) << port.name;
            ASSERT_LE(value, port.maximum) << port.name;
            if (value > port.minimum) {
                const float back = port_value_from_sync(i, sync_from_port_value(i, value));
                ASSERT_NEAR(back, value, 4e-6 * std::max(1.0f, std::fabs(value))) << port.name << " at " << sync;
            }
        }
    }
}

// A port at its default means the catalogue's default: the same display text.
TEST(ParameterPorts, DefaultsShowTheCatalogueDefaults) {
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const double default_sync = catalogue()[i].value.get();
        EXPECT_EQ(text_of(i, sync_from_port_value(i, ports()[i].default_value)), text_of(i, default_sync))
            << ports()[i].name;
        EXPECT_EQ(ports()[i].default_value, port_value_from_sync(i, default_sync));
    }
}

TEST(ParameterPorts, UnitsAndPropertiesFitTheParameters) {
    EXPECT_EQ(ports()[0].unit, PortUnit::Decibel);
    EXPECT_EQ(ports()[1].unit, PortUnit::Hertz);
    EXPECT_TRUE(ports()[1].logarithmic);
    EXPECT_EQ(ports()[10].unit, PortUnit::Second);
    EXPECT_EQ(ports()[18].unit, PortUnit::Percent);
    EXPECT_EQ(ports()[6].unit, PortUnit::Percent);
    EXPECT_TRUE(ports()[60].toggled);
    EXPECT_TRUE(ports()[59].integer && ports()[59].enumeration);
    EXPECT_TRUE(ports()[7].enumeration && !ports()[7].integer);
    EXPECT_FALSE(ports()[5].enumeration);
    EXPECT_EQ(ports()[0].maximum, port_value_from_sync(0, 1.0));
    EXPECT_EQ(ports()[87].unit, PortUnit::Percent);
    EXPECT_EQ(ports()[88].unit, PortUnit::Semitone);
    EXPECT_TRUE(ports()[88].integer && ports()[88].enumeration);
    EXPECT_EQ(ports()[92].unit, PortUnit::DecibelPerOctave);
    EXPECT_EQ(ports()[120].unit, PortUnit::DecibelPerOctave);
    EXPECT_EQ(ports()[94].unit, PortUnit::Percent);
    EXPECT_TRUE(ports()[91].integer && ports()[91].enumeration);
    EXPECT_EQ(ports()[91].unit, PortUnit::None);
    EXPECT_TRUE(ports()[95].integer && ports()[95].enumeration);
    // The stage times keep their seconds whatever their range.
    EXPECT_EQ(ports()[14].unit, PortUnit::Second);
    EXPECT_EQ(ports()[14].maximum, 4.0f);
    // A slot's source and target and an LFO's polarity are integer enumerations; its
    // amount is in percent from -100 to 100, an LFO's delay in seconds up to 10.
    for (const std::size_t choice : {125u, 126u, 143u}) {
        EXPECT_TRUE(ports()[choice].integer && ports()[choice].enumeration) << ports()[choice].name;
        EXPECT_EQ(ports()[choice].unit, PortUnit::None) << ports()[choice].name;
    }
    EXPECT_EQ(ports()[125].maximum, 11.0f);
    EXPECT_EQ(ports()[126].maximum, 48.0f);
    EXPECT_EQ(ports()[127].unit, PortUnit::Percent);
    EXPECT_EQ(ports()[127].minimum, -100.0f);
    EXPECT_EQ(ports()[127].maximum, 100.0f);
    EXPECT_EQ(ports()[127].default_value, 0.0f);
    EXPECT_EQ(ports()[144].unit, PortUnit::Second);
    EXPECT_EQ(ports()[144].maximum, 10.0f);
    EXPECT_EQ(ports()[144].default_value, 0.0f);
    // Only the ports of the parameters added after the first ones may stay unconnected.
    for (std::size_t i = 0; i < parameter_count; ++i)
        EXPECT_EQ(ports()[i].connection_optional, i >= first_parameter_count) << ports()[i].name;
}
