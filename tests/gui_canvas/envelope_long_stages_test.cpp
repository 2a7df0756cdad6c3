// The envelope drawn in real seconds whatever range its stages use: a stage of
// range x10 lasts ten times its stored time on the grid, the view reaches as
// far as the longest envelope, FIT takes in a 40 s release, and a handle drag
// stays under the pointer while it sets the stored time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "canvas_harness.hpp"
#include "gui/envelope.hpp"
#include "gui/envelope_time_grid.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira {
namespace {

using testing::as_set_parameter;
using testing::at;
using toolkit::Point;

constexpr float x10 = 10.0f;

std::size_t index_of(std::size_t op, OperatorRow row) { return *operator_parameter_index(op, row); }

double range_sync(float factor) { return factor == x10 ? 1.0 : 0.0; }

// Operator 1 with the given stored times and the release's range.
Envelope with_release_range(float attack, float decay, float release, float range) {
    Envelope e(0, EnvelopeValues{attack, 1.0f, decay, 0.5f, release});
    e.set_value(index_of(0, OperatorRow::ReleaseRange), range_sync(range));
    return e;
}

TEST(EnvelopeLongStages, AStageOfRangeX10IsDrawnTenTimesAsLong) {
    const EnvelopeValues values{0.01f, 1.0f, 0.02f, 0.5f, 0.03f};
    Envelope x1(0, values);
    Envelope e(0, values);
    for (const OperatorRow row : {OperatorRow::AttackRange, OperatorRow::DecayRange, OperatorRow::ReleaseRange}) {
        e.set_value(index_of(0, row), 1.0);
    }
    EXPECT_EQ(e.values().attack_range, x10);
    EXPECT_EQ(e.max_zoom(), x10) << "three stages of 40 s: 120 s in all";
    // Every stage ten times as long: the same drawing as stored times ten times as long at x1.
    Envelope reference(0, EnvelopeValues{0.1f, 1.0f, 0.2f, 0.5f, 0.3f});
    EXPECT_EQ(e.attack_path(), reference.attack_path());
    EXPECT_EQ(e.decay_path(), reference.decay_path());
    EXPECT_EQ(e.release_path(), reference.release_path());
    EXPECT_GT(e.release_path().end.x, x1.release_path().end.x);
    // Back at x1, it is drawn as before.
    e.set_value(index_of(0, OperatorRow::AttackRange), 0.0);
    e.set_value(index_of(0, OperatorRow::DecayRange), 0.0);
    e.set_value(index_of(0, OperatorRow::ReleaseRange), 0.0);
    EXPECT_EQ(e.release_path(), x1.release_path());
    EXPECT_EQ(e.max_zoom(), 1.0f);
}

TEST(EnvelopeLongStages, RangesOfOtherOperatorsAreNotItsOwn) {
    Envelope e(1, EnvelopeValues{});
    EXPECT_FALSE(e.set_value(index_of(0, OperatorRow::ReleaseRange), 1.0));
    EXPECT_TRUE(e.set_value(index_of(1, OperatorRow::ReleaseRange), 1.0));
    EXPECT_EQ(e.values().release_range, x10);
}

struct FitCase {
    const char* what;
    float attack, decay, release, range;
    float zoom; // expected after FIT
};

class EnvelopeLongFit : public ::testing::TestWithParam<FitCase> {};

// FIT shows the whole envelope, in the narrowest doubling of the x1 view.
TEST_P(EnvelopeLongFit, ShowsTheWholeEnvelope) {
    const FitCase& c = GetParam();
    Envelope e = with_release_range(c.attack, c.decay, c.release, c.range);
    e.fit();
    EXPECT_FLOAT_EQ(e.zoom(), c.zoom) << c.what;
    EXPECT_EQ(e.offset(), 0.0f);
    const float xr = std::floor(266.0f * 17.0f / 19.0f + 266.0f / 19.0f) + 0.5f;
    EXPECT_LE(e.release_path().end.x, xr) << c.what << ": the release's end is in view";
    EXPECT_GE(e.release_handle().centre.x, 266.0f / 19.0f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Releases, EnvelopeLongFit,
    ::testing::Values(FitCase{"a 40 s release", 0.001f, 0.001f, 1.0f, x10, 4.0f},
                      FitCase{"a 20 s release", 0.001f, 0.001f, 0.5f, x10, 2.0f},
                      FitCase{"4 s at x10 as at x1", 0.001f, 0.001f, 0.1f, x10, 0.5f},
                      FitCase{"x1 stays within the x1 range", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
                        '_');
        return name;
    });

TEST(EnvelopeLongStages, ZoomOutAndScrollReachTheEndOfALongRelease) {
    Envelope e = with_release_range(0.001f, 0.001f, 1.0f, x10);
    EXPECT_EQ(e.max_zoom(), 4.0f); // x1 + x1 + x10: 48 s
    for (int i = 0; i < 6; ++i) {
        e.zoom_out();
    }
    EXPECT_EQ(e.zoom(), 4.0f);
    e.set_view(0.5f, -100.0f);
    EXPECT_EQ(e.offset(), 0.5f - 4.0f) << "the view's right edge at the range's end";
    // Another envelope's wider view, shared by DIST, goes as far as this one's range.
    Envelope short_one(1, EnvelopeValues{});
    short_one.set_view(e.zoom() * 8.0f, -3.0f);
    EXPECT_EQ(short_one.zoom(), 1.0f);
    EXPECT_EQ(short_one.offset(), 0.0f);
    // Narrowing the range back keeps the view inside it.
    e.set_view(4.0f, 0.0f);
    e.set_value(index_of(0, OperatorRow::ReleaseRange), 0.0);
    EXPECT_EQ(e.zoom(), 1.0f);
    EXPECT_EQ(e.max_zoom(), 1.0f);
}

TEST(EnvelopeLongStages, TheGridLabelsRealSecondsOverTheWholeRange) {
    Envelope e = with_release_range(0.001f, 0.001f, 1.0f, x10);
    e.fit(); // 48 s in view
    EnvelopePlot plot;
    plot.zoom = e.zoom();
    plot.offset = e.offset();
    plot.max_zoom = e.max_zoom();
    std::vector<std::string> labels;
    for (const EnvelopeGridLine& line : envelope_time_grid(plot)) {
        if (line.major) {
            labels.push_back(line.label);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"10.0s", "20.0s", "30.0s", "40.0s"}));
}

TEST(EnvelopeLongStages, ADraggedHandleOfRangeX10StaysUnderThePointer) {
    Envelope e = with_release_range(0.01f, 0.01f, 0.05f, x10); // 2 s, in the first view
    auto sim = testing::simulate(e);
    const Point grab = at(e.release_handle().centre);
    sim.move_to(grab);
    sim.press(grab);
    // A tenth of the view's width: 0.25 x 3 x 0.1 real sync units, a tenth of that stored.
    const auto sent = sim.move_to({grab.x + 23.8f, grab.y});
    ASSERT_EQ(sent.size(), 1u);
    const auto* m = as_set_parameter(sent[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->index, index_of(0, OperatorRow::ReleaseDuration));
    EXPECT_NEAR(m->value, 0.05 + 0.1 * 0.25 * 3.0 / 10.0, 1e-6);
    EXPECT_NEAR(e.release_handle().centre.x, grab.x - testing::canvas_origin.x + 23.8f, 1.0f);
}

} // namespace
} // namespace quenmira
