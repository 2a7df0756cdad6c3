// Every format's and tool's view of the parameters against the catalogue row that
// describes each one: the VST 2.4 plug-in as a host loads it, the LV2 ports, and
// the render tool's --list-params. A parameter added as a row shows up in all of
// them with nothing else to edit; these cases say whether it does, row by row.
#include "host/lv2_test_host.hpp"
#include "host/test_host.hpp"
#include "host/x11_parent_window.hpp"

#include "lv2/parameter_ports.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace quenmira;
using namespace quenmira::test;

namespace {

// One line of --list-params: "%3d  %-24s %-20s %.6f".
struct ListedParameter {
    std::string line;
    int index = -1;
    std::string name;
    std::string display;
};

std::vector<ListedParameter> listed_parameters() {
    const std::string output = command_output("'" QUENMIRA_BINARY_DIR "/quenmira-render' --plugin '" +
                                              built_plugin_path() + "' --list-params 2>&1");
    std::vector<ListedParameter> listed;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        ListedParameter parameter;
        parameter.line = line;
        if (line.size() > 31 && std::sscanf(line.c_str(), "%d", &parameter.index) == 1) {
            // The name and the display are padded columns that may hold spaces.
            parameter.name = line.substr(5, 24);
            parameter.display = line.substr(30, 20);
            for (std::string* column : {&parameter.name, &parameter.display})
                column->erase(column->find_last_not_of(' ') + 1);
        }
        listed.push_back(parameter);
    }
    return listed;
}

} // namespace

TEST(CatalogueViews, TheVstPluginShowsEveryRowAsItSays) {
    TestHost host;
    ASSERT_TRUE(host.load(built_plugin_path())) << host.error();
    ASSERT_NE(host.effect(), nullptr);
    ASSERT_EQ(host.effect()->numParams, static_cast<vst2::int32>(parameter_count));
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const ParameterDescription row = describe_parameter(i);
        SCOPED_TRACE(row.name);
        const auto index = static_cast<vst2::int32>(i);
        EXPECT_EQ(host.text(vst2::effGetParamName, index), row.name);
        const float value = host.get_parameter(index);
        const std::string display = host.text(vst2::effGetParamDisplay, index);
        EXPECT_EQ(display, row.value.text_from_value(static_cast<double>(value)));
        EXPECT_EQ(host.dispatch(vst2::effCanBeAutomated, index) == 1, row.value.automatable);
        // Text entry: a row whose value type parses text takes its own display back.
        std::string typed = display;
        const bool parses = row.value.value_from_text(typed).has_value();
        EXPECT_EQ(host.dispatch(vst2::effString2Parameter, index, 0, typed.data()) == 1, parses);
    }
    EXPECT_EQ(host.text(vst2::effGetParamName, static_cast<vst2::int32>(parameter_count)), "");
}

TEST(CatalogueViews, ListParamsShowsEveryRowAsTheVstPluginDoes) {
    TestHost host;
    ASSERT_TRUE(host.load(built_plugin_path())) << host.error();
    const std::vector<ListedParameter> listed = listed_parameters();
    ASSERT_EQ(listed.size(), parameter_count);
    for (std::size_t i = 0; i < parameter_count; ++i) {
        SCOPED_TRACE(listed[i].line);
        const auto index = static_cast<vst2::int32>(i);
        EXPECT_EQ(listed[i].index, index);
        EXPECT_EQ(listed[i].name, parameter_name(i));
        EXPECT_EQ(listed[i].display, host.text(vst2::effGetParamDisplay, index));
    }
}

// The LV2 ports through their real-unit mappings: the port range is the row's,
// both ends of the sync range land on its ends (a slot's source: its first and
// last source do, the positions kept for later sources read Off), and a port
// value read back shows the text the sync value shows.
TEST(CatalogueViews, TheLv2PortsShowEveryRowInItsUnit) {
    const std::vector<lv2::ControlPortDescription> ports = lv2::describe_control_ports();
    ASSERT_EQ(ports.size(), parameter_count);
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const ParameterDescription row = describe_parameter(i);
        const UnitMapping& mapping = row.value.mapping;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ports[i].name, row.name);
        EXPECT_EQ(ports[i].minimum, static_cast<float>(mapping.minimum));
        EXPECT_EQ(ports[i].maximum, static_cast<float>(mapping.maximum));
        EXPECT_EQ(ports[i].unit, mapping.unit);
        EXPECT_EQ(ports[i].automatable, row.value.automatable);
        const bool slot_source = row.address.group == ParameterAddress::Group::Slot &&
                                 row.address.slot_row() == SlotRow::Source;
        const float at_zero = lv2::port_value_from_sync(i, 0.0);
        const float at_one = lv2::port_value_from_sync(i, 1.0);
        if (slot_source) {
            const double last_source = position_sync(mapping, mapping.count - 1);
            EXPECT_EQ(row.value.text_from_value(last_source), "Random");
            EXPECT_EQ(lv2::port_value_from_sync(i, last_source), ports[i].maximum);
            EXPECT_EQ(at_zero, ports[i].minimum);
            EXPECT_EQ(at_one, ports[i].minimum);
            EXPECT_EQ(row.value.text_from_value(1.0), "Off");
        } else {
            EXPECT_EQ(std::min(at_zero, at_one), ports[i].minimum);
            EXPECT_EQ(std::max(at_zero, at_one), ports[i].maximum);
        }
        for (const double sync : {0.0, 0.25, 0.5, 0.75, 1.0, row.value.default_sync}) {
            const float port = lv2::port_value_from_sync(i, sync);
            const double back = lv2::sync_from_port_value(i, port);
            EXPECT_EQ(row.value.text_from_value(back), row.value.text_from_value(sync)) << sync;
            const bool inside = port > ports[i].minimum && port < ports[i].maximum;
            if (!mapping.is_enumeration() && !mapping.is_integer() && inside) {
                EXPECT_NEAR(back, sync, 1e-5) << sync;
            }
        }
        if (mapping.count > 0) {
            EXPECT_GE(mapping.count, 2u);
        }
    }
}
