// The editor's reports on their way to the host: straight on while the editor
// runs; held while the host closes it, then sent in the order made, the values
// of one parameter within a gesture as the last of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/editor_reports.hpp"

namespace quenmira::testing {
namespace {

// "A0=0.5", "B0", "E0", "D": what reached the host, in order.
struct RecordingHost final : HostServices {
    std::vector<std::string> calls;
    void automate(int index, float value) override {
        // Four characters keep two decimals of a value below 10: 0.25 is written as "0.250000" and
        // cut to "0.25". This keeps float noise out of the expected strings.
        calls.push_back("A" + std::to_string(index) + "=" + std::to_string(value).substr(0, 4));
    }
    void begin_edit(int index) override { calls.push_back("B" + std::to_string(index)); }
    void end_edit(int index) override { calls.push_back("E" + std::to_string(index)); }
    void update_display() override { calls.push_back("D"); }
};

using Calls = std::vector<std::string>;

// Takes one gesture across the switch: its start passes directly, its end is held, and the host
// must still see the four calls in the order they were made.
TEST(EditorReports, PassStraightOnUntilHeldThenWaitForTheHostsThread) {
    RecordingHost host;
    EditorReports reports(host);
    reports.begin_edit(3);
    reports.automate(3, 0.25f);
    EXPECT_EQ(host.calls, (Calls{"B3", "A3=0.25"}));

    reports.hold();
    reports.automate(3, 0.5f);
    reports.end_edit(3);
    EXPECT_EQ(host.calls.size(), 2u) << "nothing passes while held";
    reports.send_held();
    EXPECT_EQ(host.calls, (Calls{"B3", "A3=0.25", "A3=0.50", "E3"}));

    // Nothing is waiting any more, so this call must add nothing; the final count of 5 is the four
    // earlier calls plus the display update.
    reports.send_held();
    reports.update_display();
    EXPECT_EQ(host.calls.back(), "D") << "straight on again";
    EXPECT_EQ(host.calls.size(), 5u);
}

TEST(EditorReports, HeldValuesOfAParameterWithinAGestureAreSentAsTheLastOne) {
    struct Case {
        const char* what;
        std::function<void(EditorReports&)> made;
        Calls sent;
    };
    // Each case lists the reports made while held and the calls that must come out. Values merge
    // per parameter, and only up to the next begin or end of a gesture.
    const Case cases[] = {
        {"one drag's moves",
         [](EditorReports& r) {
             r.automate(0, 0.1f);
             r.automate(0, 0.2f);
             r.automate(0, 0.3f);
             r.end_edit(0);
         },
         {"A0=0.30", "E0"}},
        {"two parameters, each its own last value",
         [](EditorReports& r) {
             // The order follows each parameter's first value: 0 was reported before 7, so A0
             // leads although both were updated later.
             r.automate(0, 0.1f);
             r.automate(7, 0.6f);
             r.automate(0, 0.2f);
             r.automate(7, 0.7f);
         },
         {"A0=0.20", "A7=0.70"}},
        {"a gesture mark between keeps both values",
         [](EditorReports& r) {
             r.automate(0, 0.1f);
             r.end_edit(0);
             r.begin_edit(0);
             r.automate(0, 0.2f);
             r.end_edit(0);
         },
         {"A0=0.10", "E0", "B0", "A0=0.20", "E0"}},
        {"a display update does not part the values",
         [](EditorReports& r) {
             // The second value takes the place of the first, so it leaves ahead of the display
             // update although it was made after it.
             r.automate(0, 0.1f);
             r.update_display();
             r.automate(0, 0.2f);
         },
         {"A0=0.20", "D"}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        EditorReports reports(host);
        // Holding has to begin before the reports are made; otherwise each would pass directly and
        // nothing could be merged.
        reports.hold();
        c.made(reports);
        EXPECT_TRUE(host.calls.empty()) << c.what;
        reports.send_held();
        EXPECT_EQ(host.calls, c.sent) << c.what;
    }
}

} // namespace
} // namespace quenmira::testing
