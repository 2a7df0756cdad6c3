// Envelope drawing data: stage curves, handle positions and hit boxes, the
// time grid, view operations and parameter updates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/envelope.hpp"
#include "gui/envelope_time_grid.hpp"

namespace quenmira {
namespace {

using toolkit::Point;

// Expected pixels computed independently (in double precision) from the
// plot mapping and the log10 curve for attack 0.3 to 0.8, decay 0.45 to 0.4,
// release 0.6, with the whole range in view.
TEST(EnvelopeGeometry, StagePathsAndHandlesForKnownValues) {
    Envelope envelope(1, {0.3f, 0.8f, 0.45f, 0.4f, 0.6f});
    envelope.set_view(1.0f, 0.0f);

    const EnvelopeStagePath attack{{14.5f, 63.5f}, {21.5f, 36.5f}, {29.5f, 24.5f}, {37.5f, 17.5f}};
    const EnvelopeStagePath decay{{37.5f, 17.5f}, {49.5f, 31.5f}, {61.5f, 37.5f}, {73.5f, 40.5f}};
    const EnvelopeStagePath release{{73.5f, 40.5f}, {89.5f, 54.5f}, {105.5f, 59.5f}, {121.5f, 63.5f}};
    EXPECT_EQ(envelope.attack_path(), attack);
    EXPECT_EQ(envelope.decay_path(), decay);
    EXPECT_EQ(envelope.release_path(), release);

    EXPECT_EQ(envelope.attack_handle().centre, attack.end);
    EXPECT_EQ(envelope.decay_handle().centre, decay.end);
    EXPECT_EQ(envelope.release_handle().centre, release.end);
    // 10 x 10, reaching 2.5 up and left of the centre and 7.5 right and down.
    EXPECT_EQ(envelope.decay_handle().hit_box, (toolkit::Rectangle{71.0f, 38.0f, 10.0f, 10.0f}));
}

TEST(EnvelopeGeometry, ShortStagesBlendTowardAStraightLine) {
    // A 0.004-unit stage uses 40 % of the log curve: at one third it is below
    // the pure log curve (0.467) but above the straight line (0.333).
    EnvelopeCurveTable table = make_envelope_curve_table();
    const double third = envelope_curve(table, 1.0 / 3.0, 0.004);
    const double log_only = envelope_curve(table, 1.0 / 3.0, 1.0);
    EXPECT_NEAR(third, 0.6 / 3.0 + 0.4 * log_only, 1e-12);
    EXPECT_DOUBLE_EQ(envelope_curve(table, 1.0, 0.004), 1.0);
    EXPECT_DOUBLE_EQ(envelope_curve(table, 0.0, 0.004), 0.0);
    EXPECT_DOUBLE_EQ(table[31], 1.0);
    EXPECT_NEAR(table[1], 0.1106982974936897, 1e-15);
}

TEST(EnvelopeGeometry, HitBoxStopsAtTheCanvasEdge) {
    // Attack at the minimum: the handle sits on the plot's left edge at the top.
    Envelope envelope(0, {0.001f, 1.0f, 0.5f, 0.5f, 0.5f});
    const EnvelopeDragger& handle = envelope.attack_handle();
    EXPECT_EQ(handle.centre, (Point{14.5f, 6.5f}));
    EXPECT_EQ(handle.hit_box, (toolkit::Rectangle{12.0f, 4.0f, 10.0f, 10.0f}));

    EnvelopeDragger corner;
    corner.set_centre({1.0f, 2.0f});
    EXPECT_EQ(corner.hit_box, (toolkit::Rectangle{0.0f, 0.0f, 10.0f, 10.0f}));
}

TEST(EnvelopeGeometry, ConstructionRaisesDurationsToTheMinimum) {
    const Envelope envelope(2, {0.0f, 0.5f, -1.0f, 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(envelope.values().attack_duration, 0.001f);
    EXPECT_FLOAT_EQ(envelope.values().decay_duration, 0.001f);
    EXPECT_FLOAT_EQ(envelope.values().release_duration, 0.001f);
    EXPECT_FLOAT_EQ(envelope.zoom(), 0.25f);
    EXPECT_FLOAT_EQ(envelope.offset(), 0.0f);
}

struct GridCase {
    float zoom;
    float offset;
    float step;
    std::size_t lines;
    std::vector<std::string> labels;
};

class EnvelopeTimeGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(EnvelopeTimeGrid, StepLinesAndLabels) {
    const GridCase& c = GetParam();
    EnvelopePlot plot;
    plot.zoom = c.zoom;
    plot.offset = c.offset;
    EXPECT_FLOAT_EQ(envelope_grid_step(c.zoom), c.step);

    const std::vector<EnvelopeGridLine> grid = envelope_time_grid(plot);
    EXPECT_EQ(grid.size(), c.lines);
    EXPECT_LE(grid.size(), 111u);
    std::vector<std::string> labels;
    for (const EnvelopeGridLine& line : grid) {
        EXPECT_GE(line.x, plot.left());
        EXPECT_LE(line.x, plot.right());
        if (line.major) {
            labels.push_back(line.label);
            EXPECT_FLOAT_EQ(line.label_position.y, 70.0f); // in the strip below the canvas
            // The label names the time the line stands for.
            const float seconds = std::stof(line.label);
            EXPECT_NEAR(line.x, plot.x(seconds / 4.0f), 1.0f) << line.label;
        } else {
            EXPECT_TRUE(line.label.empty());
        }
    }
    EXPECT_EQ(labels, c.labels);
}

// Step 0.0025 while at most 110 steps fit the span (3 x zoom), else x10.
INSTANTIATE_TEST_SUITE_P(
    Zooms, EnvelopeTimeGrid,
    ::testing::Values(GridCase{1.0f / 128.0f, 0.0f, 0.0025f, 10, {}}, GridCase{0.125f, 0.0f, 0.025f, 16, {"1.0s"}},
                      // 110.2 steps still take the fine step: the most lines a view shows.
                      GridCase{
                          0.0918f,
                          0.0f,
                          0.0025f,
                          111,
                          {"0.1s", "0.2s", "0.3s", "0.4s", "0.5s", "0.6s", "0.7s", "0.8s", "0.9s", "1.0s", "1.1s"}},
                      GridCase{0.0925f, 0.0f, 0.025f, 12, {"1.0s"}},
                      GridCase{0.0625f, 0.0f, 0.0025f, 76, {"0.1s", "0.2s", "0.3s", "0.4s", "0.5s", "0.6s", "0.7s"}},
                      GridCase{0.25f, 0.0f, 0.025f, 31, {"1.0s", "2.0s", "3.0s"}},
                      GridCase{0.25f, -0.51f, 0.025f, 30, {"7.0s", "8.0s", "9.0s"}},
                      GridCase{1.0f, 0.0f, 0.25f, 13, {"10.0s"}}));

} // namespace
} // namespace quenmira
