// Envelope view operations (zoom in, zoom out, fit, set view) and parameter
// updates from the editor.
#include <gtest/gtest.h>

#include "gui/envelope.hpp"
#include "gui/toolkit/canvas.hpp"

namespace quenmira {
namespace {

// The values are attack duration, attack end value, decay duration, decay end value and release
// duration. Every duration here is the 0.001 minimum, so the total, their mean, is 0.001; in
// long_envelope it is 1.0, the whole x1 range.
constexpr EnvelopeValues short_envelope{0.001f, 1.0f, 0.001f, 1.0f, 0.001f};
constexpr EnvelopeValues long_envelope{1.0f, 1.0f, 1.0f, 0.5f, 1.0f};

// Besides the expected numbers, this holds the view inside the range: it shows -offset to -offset
// + zoom, which must stay within 0 to 1. At zoom 0.25 that allows offsets from -0.75 to 0.
void expect_view(const Envelope& e, float zoom, float offset) {
    EXPECT_FLOAT_EQ(e.zoom(), zoom);
    EXPECT_FLOAT_EQ(e.offset(), offset);
    EXPECT_GE(e.offset(), e.zoom() - 1.0f);
    EXPECT_LE(e.offset(), 0.0f);
}

TEST(EnvelopeView, ZoomInHalvesDownToOneOver128) {
    Envelope e(0, short_envelope);
    // From the first zoom of 0.25, five halvings give 1/8, 1/16, 1/32, 1/64 and 1/128; the sixth
    // must change nothing.
    for (int i = 0; i < 5; ++i) {
        e.zoom_in();
    }
    expect_view(e, 1.0f / 128.0f, 0.0f); // 0.25 / 32
    e.zoom_in();
    expect_view(e, 1.0f / 128.0f, 0.0f);
}

TEST(EnvelopeView, ZoomInKeepsTheCentreOnlyWhenTheEnvelopeFillsTheNewView) {
    Envelope short_one(0, short_envelope);
    short_one.zoom_in(); // total 0.001 < 0.125: stays at the note start
    expect_view(short_one, 0.125f, 0.0f);

    Envelope long_one(0, long_envelope);
    // The first view runs from 0 to 0.25 with its centre at 0.125. Half as wide around that
    // centre, it starts at 0.125 - 0.0625 = 0.0625, and the offset is the negative of that start.
    long_one.zoom_in(); // total 1.0 >= 0.125: the view moves by half its width
    expect_view(long_one, 0.125f, -0.0625f);
    long_one.set_view(1.0f / 64.0f, -63.0f / 64.0f); // the far end of the range
    long_one.zoom_in();
    // The centre was 127/128, so the new view starts at 127/128 - 1/256 = 253/256. The last start
    // allowed is 254/256, so nothing is clamped here.
    expect_view(long_one, 1.0f / 128.0f, -63.0f / 64.0f - 1.0f / 256.0f);
}

TEST(EnvelopeView, ZoomOutDoublesUpToOneAndKeepsTheOffsetInRange) {
    Envelope e(0, long_envelope);
    e.zoom_out();
    expect_view(e, 0.5f, 0.0f);
    e.set_view(0.25f, -0.75f); // showing the last quarter
    e.zoom_out();
    expect_view(e, 0.5f, -0.5f); // -0.75 + 0.125 clamped to zoom - 1
    // This view runs from 0.25 to 0.5, centre 0.375, so twice the width starts at 0.125. Doubling
    // once more would start at -0.125, before the note, and the offset is clamped to 0.
    e.set_view(0.25f, -0.25f);
    e.zoom_out();
    expect_view(e, 0.5f, -0.125f);
    e.zoom_out();
    expect_view(e, 1.0f, 0.0f);
    e.zoom_out();
    expect_view(e, 1.0f, 0.0f);
}

struct FitCase {
    float each_duration;
    float zoom;
};

class EnvelopeFit : public ::testing::TestWithParam<FitCase> {};

// The chosen zoom is the smallest halving of 1.0 that still holds the total: 0.3 needs 0.5, while
// 0.25 fits 0.25 exactly. For 0.001 it stops at 1/64, although zoom_in goes on to 1/128.
TEST_P(EnvelopeFit, PicksTheWidestViewTheEnvelopeFillsMoreThanHalfOf) {
    const float d = GetParam().each_duration;
    Envelope e(3, {d, 1.0f, d, 0.5f, d});
    // Starting from a scrolled view shows that fit also brings the offset back to 0.
    e.set_view(0.125f, -0.5f);
    e.fit();
    expect_view(e, GetParam().zoom, 0.0f);
}

// The total is the mean of the three durations.
INSTANTIATE_TEST_SUITE_P(Totals, EnvelopeFit,
                         ::testing::Values(FitCase{0.001f, 1.0f / 64.0f}, FitCase{1.0f, 1.0f}, FitCase{0.6f, 1.0f},
                                           FitCase{0.3f, 0.5f}, FitCase{0.25f, 0.25f}, FitCase{0.2f, 0.25f},
                                           FitCase{0.1f, 0.125f}, FitCase{0.02f, 0.03125f},
                                           FitCase{0.015f, 1.0f / 64.0f}));

TEST(EnvelopeView, SetViewClampsTheOffset) {
    Envelope e(0, short_envelope);
    e.set_view(0.5f, 0.3f);
    expect_view(e, 0.5f, 0.0f);
    e.set_view(0.5f, -0.9f);
    expect_view(e, 0.5f, -0.5f);
    e.set_view(1.0f, -0.2f);
    expect_view(e, 1.0f, 0.0f);
    e.set_view(0.0625f, -0.3f);
    expect_view(e, 0.0625f, -0.3f);
}

TEST(EnvelopeView, ViewChangesMoveTheCurves) {
    Envelope e(0, long_envelope);
    const float end_at_quarter = e.attack_handle().centre.x;
    // Changing the view has to recompute the handles and paths, not just store the two numbers.
    e.set_view(1.0f, 0.0f);
    EXPECT_LT(e.attack_handle().centre.x, end_at_quarter);
    EXPECT_FLOAT_EQ(e.attack_handle().centre.x, 93.5f); // a third of the range: 14 + 238 / 3
}

TEST(EnvelopeParameters, UpdatesReachTheirStageAndOthersAreNotTaken) {
    Envelope e(2, short_envelope); // operator 3: indices 39-43
    EXPECT_TRUE(e.set_value(39, 0.2));
    EXPECT_TRUE(e.set_value(40, 0.7));
    EXPECT_TRUE(e.set_value(41, 0.0)); // raised to the minimum
    EXPECT_TRUE(e.set_value(42, 0.3));
    EXPECT_TRUE(e.set_value(43, 0.4));
    EXPECT_FALSE(e.set_value(10, 0.9)); // operator 1's attack time
    EXPECT_FALSE(e.set_value(44, 0.9));
    EXPECT_FALSE(e.set_value(38, 0.9));
    const EnvelopeValues v = e.values();
    EXPECT_FLOAT_EQ(v.attack_duration, 0.2f);
    EXPECT_FLOAT_EQ(v.attack_end_value, 0.7f);
    EXPECT_FLOAT_EQ(v.decay_duration, 0.001f);
    EXPECT_FLOAT_EQ(v.decay_end_value, 0.3f);
    EXPECT_FLOAT_EQ(v.release_duration, 0.4f);
    EXPECT_FLOAT_EQ(e.attack_handle().centre.y, e.attack_path().end.y);
    EXPECT_FLOAT_EQ(e.decay_path().end.y, 46.5f); // volume 0.3: floor(0.7 * 56.875 + 6.5625) + 0.5
}

TEST(EnvelopeParameters, EveryOperatorAddressesItsOwnFiveParameters) {
    // The first indices are 14, 15 and 15 apart, so they are listed rather than computed from the
    // operator number.
    const std::size_t attack_time[] = {10, 24, 39, 54};
    for (std::size_t op = 0; op < 4; ++op) {
        Envelope e(op, short_envelope);
        for (std::size_t row = 0; row < 5; ++row) {
            EXPECT_TRUE(e.set_value(attack_time[op] + row, 0.5)) << op << " " << row;
        }
        EXPECT_FALSE(e.set_value(attack_time[op] + 5, 0.5));
        EXPECT_FALSE(e.set_value(attack_time[op] - 1, 0.5));
    }
}

TEST(EnvelopeCache, KeptUntilSomethingDrawnChanges) {
    Envelope e(0, short_envelope);
    toolkit::Frame frame({266.0f, 70.0f});
    e.draw(frame, {0.0f, 0.0f, 266.0f, 70.0f});
    EXPECT_TRUE(e.has_cached_drawing());
    EXPECT_FALSE(frame.commands().empty());
    e.on_event(toolkit::Event::wheel_scrolled({100.0f, 30.0f}, {}), {0.0f, 0.0f, 266.0f, 70.0f}, {});
    EXPECT_TRUE(e.has_cached_drawing());
    // Index 2 is operator 1's volume, which the envelope does not take, so the drawing must
    // survive it.
    EXPECT_FALSE(e.set_value(2, 0.1));
    EXPECT_TRUE(e.has_cached_drawing());
    e.set_value(11, 0.5);
    EXPECT_FALSE(e.has_cached_drawing());
    // Fills the cache again; otherwise the last check would pass even if zoom_in left the cache
    // alone.
    e.draw(frame, {0.0f, 0.0f, 266.0f, 70.0f});
    e.zoom_in();
    EXPECT_FALSE(e.has_cached_drawing());
}

} // namespace
} // namespace quenmira
