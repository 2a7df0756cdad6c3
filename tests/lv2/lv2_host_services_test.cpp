// The LV2 host services: the tempo of time:Position, the editor's reports queued
// for the UI in the order made, and the port values expected back from the host.
#include "lv2/lv2_host_services.hpp"

#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace quenmira;
using namespace quenmira::lv2;

using Kind = EditorReport::Kind;

TEST(Lv2HostServices, TempoIsTheLastUsableTimePosition) {
    Lv2HostServices host;
    EXPECT_EQ(host.tempo(), 120.0);
    host.set_tempo(90.0);
    EXPECT_EQ(host.tempo(), 90.0);
    for (const double unusable : {0.0, -60.0, std::nan(""), std::numeric_limits<double>::infinity()})
        host.set_tempo(unusable);
    EXPECT_EQ(host.tempo(), 90.0);
}

TEST(Lv2HostServices, ReportsReachTheUiInOrderAsPortValues) {
    Lv2HostServices host;
    std::vector<EditorReport> reports;
    host.automate(3, 0.25f); // no UI yet: dropped
    host.connect_ui();
    std::thread editor([&host] {
        host.begin_edit(3);
        host.automate(3, 0.25f);
        host.automate(0, 0.5f);
        host.end_edit(3);
        host.update_display();
        host.automate(static_cast<int>(parameter_count), 0.5f); // beyond the catalogue
        host.begin_edit(-1);
    });
    editor.join();
    host.take_reports(reports);
    const std::vector<EditorReport> expected{{Kind::GestureBegin, 3, 0.0f},
                                             {Kind::Value, 3, -25.0f},
                                             {Kind::Value, 0, 0.0f},
                                             {Kind::GestureEnd, 3, 0.0f},
                                             {Kind::PresetChanged, 0, 0.0f}};
    EXPECT_EQ(reports, expected);
    host.take_reports(reports);
    EXPECT_TRUE(reports.empty()) << "taken once";
    host.disconnect_ui();
    host.automate(3, 0.5f);
    host.take_reports(reports);
    EXPECT_TRUE(reports.empty());
}

// A parameter after the first ones has its port after the outputs and the event
// input: the reports name that port, and the expectation is kept per parameter.
TEST(Lv2HostServices, ALaterParametersReportsNameItsOwnPort) {
    const std::size_t break_key = *operator_parameter_index(1, OperatorRow::BreakKey); // 100
    Lv2HostServices host;
    host.connect_ui();
    host.begin_edit(static_cast<int>(break_key));
    host.automate(static_cast<int>(break_key), 1.0f);
    host.end_edit(static_cast<int>(break_key));
    std::vector<EditorReport> reports;
    host.take_reports(reports);
    const std::vector<EditorReport> expected{{Kind::GestureBegin, 104, 0.0f},
                                             {Kind::Value, 104, 127.0f},
                                             {Kind::GestureEnd, 104, 0.0f}};
    EXPECT_EQ(reports, expected);
    EXPECT_TRUE(host.take_expected_port_value(break_key, 127.0f));
}

TEST(Lv2HostServices, UnreadValuesAreBoundedButGesturesKept) {
    Lv2HostServices host;
    host.connect_ui();
    for (std::size_t i = 0; i < Lv2HostServices::report_limit + 100; ++i)
        host.automate(0, 0.5f);
    host.end_edit(0);
    std::vector<EditorReport> reports;
    host.take_reports(reports);
    ASSERT_EQ(reports.size(), Lv2HostServices::report_limit + 1);
    EXPECT_EQ(reports.back().kind, Kind::GestureEnd);
}

// The editor's value comes back from the host as the port value it was shown as;
// that echo is recognised once, and any other value is not.
TEST(Lv2HostServices, AnEditorValueIsExpectedBackOnItsPortOnce) {
    Lv2HostServices host;
    host.automate(14, 0.3f);
    const float shown = port_value_from_sync(14, 0.3f);
    EXPECT_FALSE(host.take_expected_port_value(14, shown + 0.5f)) << "another value is a host change";
    EXPECT_FALSE(host.take_expected_port_value(14, shown)) << "the expectation went with the first change";
    host.expect_port_value(14, shown);
    EXPECT_TRUE(host.take_expected_port_value(14, shown));
    EXPECT_FALSE(host.take_expected_port_value(14, shown));
    EXPECT_FALSE(host.take_expected_port_value(parameter_count, 0.0f));
}
