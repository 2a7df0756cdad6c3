// Knobs, pickers and panels: what they read from the bank, their defaults and
// tick marks, and how they take values from the editor.
#include <gtest/gtest.h>

#include <cmath>

#include "editor_fixture.hpp"
#include "gui/lfo_target_picker.hpp"
#include "gui/toolkit/simulator.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

// Returns the positions in the order given, without sorting or merging, so the callers below can
// check order and duplicates. The tier check is non-fatal: a mark of the wrong tier fails the
// test, but the full list still comes back for comparison.
std::vector<float> positions(const std::vector<tk::TickMark>& marks) {
    std::vector<float> p;
    for (const tk::TickMark& mark : marks) {
        EXPECT_EQ(mark.tier, tk::TickTier::Two);
        p.push_back(mark.position);
    }
    return p;
}

// Three marks come back whatever the default. A default of 0 gives 0, 0, 1 rather than two marks,
// and 1.5 is pulled back to 1, giving 0, 1, 1.
TEST(TickMarks, MinMaxAndDefaultKeepsDuplicatesAndClampsTheDefault) {
    EXPECT_EQ(positions(tick_marks_from_min_max_and_value(0.0f)), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(positions(tick_marks_from_min_max_and_value(0.25f)), (std::vector<float>{0.0f, 0.25f, 1.0f}));
    EXPECT_EQ(positions(tick_marks_from_min_max_and_value(1.5f)), (std::vector<float>{0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(positions(tick_marks_from_min_max_and_value(-1.0f)), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    // Neither of these kinds adds a mark for the default: the 0.5 passed in appears in neither
    // result.
    EXPECT_EQ(positions(tick_marks(TickMarkKind::min_max(), 0.5f)), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(positions(tick_marks(TickMarkKind::custom({0.1f, 0.9f}), 0.5f)), (std::vector<float>{0.1f, 0.9f}));
}

TEST_F(EditorTest, AKnobShowsTheValueTheBankStoredForAnOutOfRangeHostValue) {
    // The bank keeps 1.5 as 1.0: the knob shows that value and its text, as it plays.
    state->bank.set_parameter_from_host(op1_pan_index(), 1.5);
    // The knob is built by hand after the bank has changed, so the stored value has to be picked
    // up at construction; no frame or routing runs here.
    QuenmiraKnob knob(*state, op1_pan_index(), "PAN", TickMarkKind::min_max_and_default());
    EXPECT_EQ(knob.position(), 1.0f);
    EXPECT_EQ(knob.value_text(), "50R");
    EXPECT_EQ(knob.default_position(), 0.5f);
    // NaN ends up at the minimum. It has to be replaced by a real number, because a NaN position
    // would compare unequal to everything, itself included.
    knob.set_value(std::nan(""));
    EXPECT_EQ(knob.position(), 0.0f);
}

// What one knob should look like. A tick_count of 3 means minimum, default and maximum, with the
// default in the middle; the additive knobs have 2 marks and the LFO shape knobs 5.
struct KnobCase {
    std::size_t index;
    const char* title;
    float default_position;
    std::size_t tick_count;
};

// Expected knobs in the same order as knobs_of() returns the real ones, since the test pairs the
// two lists by position. That makes 49: 2 master knobs, 7 for the first operator, 8 for each of
// the other three and 4 for each LFO. A knob added to one list must go into the other at the same
// place.
std::vector<KnobCase> every_knob() {
    std::vector<KnobCase> knobs{{0, "VOLUME", 0.5f, 3}, {1, "FREQ", 0.54545456f, 3}};
    for (std::size_t k = 0; k < 4; ++k) {
        // The lookup result is dereferenced unchecked, so ask only for rows that operator k has.
        // This is why Additive is requested only for k > 0.
        auto at = [k](OperatorRow row) { return *operator_parameter_index(k, row); };
        // Only the first operator starts audible. The others default to 0 and still have 3 marks,
        // because a default equal to the minimum keeps its own mark.
        knobs.push_back({at(OperatorRow::Volume), "VOLUME", k == 0 ? 0.5f : 0.0f, 3});
        knobs.push_back({at(OperatorRow::Panning), "PAN", 0.5f, 3});
        if (k > 0) {
            knobs.push_back({at(OperatorRow::Additive), "ADDITIVE", 0.0f, 2});
        }
        knobs.push_back({at(OperatorRow::ModulationIndex), "MOD", 0.33333334f, 3});
        knobs.push_back({at(OperatorRow::Feedback), "FEEDBACK", 0.0f, 3});
        knobs.push_back({at(OperatorRow::FrequencyRatio), "RATIO", 0.4074074f, 3});
        knobs.push_back({at(OperatorRow::FrequencyFree), "FREE", 0.46153846f, 3});
        knobs.push_back({at(OperatorRow::FrequencyFine), "FINE", 0.5f, 3});
    }
    for (std::size_t j = 0; j < 4; ++j) {
        // LFO parameters come in blocks of 7 starting at 59, so the ratio of the third LFO (j = 2)
        // is 59 + 14 + 2 = 75. Offsets 0, 1 and 4 are target, bpm sync and mode; they are pickers,
        // not knobs, and are left out.
        knobs.push_back({59 + 7 * j + 2, "RATIO", 0.5f, 3});
        knobs.push_back({59 + 7 * j + 3, "FREE", 0.5f, 3});
        knobs.push_back({59 + 7 * j + 5, "SHAPE", 0.0f, 5});
        knobs.push_back({59 + 7 * j + 6, "AMOUNT", 0.5f, 3});
    }
    return knobs;
}

// Collects pointers to the application's own knobs, in the order of every_knob(). They are valid
// only as long as the application and its widgets live.
std::vector<const QuenmiraKnob*> knobs_of(const EditorApplication& app) {
    std::vector<const QuenmiraKnob*> knobs{&app.master_volume(), &app.master_frequency()};
    for (std::size_t k = 0; k < 4; ++k) {
        const OperatorWidgets& op = app.operator_widgets(k);
        knobs.insert(knobs.end(), {&op.volume(), &op.panning()});
        // The first operator has no additive knob, so the optional is tested before the address of
        // its content is taken.
        if (op.additive()) {
            knobs.push_back(&*op.additive());
        }
        knobs.insert(knobs.end(), {&op.modulation_index(), &op.feedback(), &op.frequency_ratio(),
                                   &op.frequency_free(), &op.frequency_fine()});
    }
    for (std::size_t j = 0; j < 4; ++j) {
        const LfoWidgets& lfo = app.lfo_widgets(j);
        knobs.insert(knobs.end(), {&lfo.frequency_ratio(), &lfo.frequency_free(), &lfo.shape(), &lfo.amount()});
    }
    return knobs;
}

TEST_F(EditorTest, EveryKnobHasItsTitleDefaultAndTickMarks) {
    const auto expected = every_knob();
    const auto knobs = knobs_of(*app);
    // Fatal, because the loop indexes both lists with the same i.
    ASSERT_EQ(knobs.size(), expected.size());
    // A new set of parameters, independent of the bank, so the defaults are compared with the
    // catalogue and not with whatever the current preset holds.
    auto fresh = create_parameters();
    for (std::size_t i = 0; i < knobs.size(); ++i) {
        SCOPED_TRACE(expected[i].index);
        EXPECT_EQ(knobs[i]->parameter_index(), expected[i].index);
        EXPECT_EQ(knobs[i]->title(), expected[i].title);
        EXPECT_FLOAT_EQ(knobs[i]->default_position(), expected[i].default_position);
        // The default is the catalogue's.
        EXPECT_FLOAT_EQ(knobs[i]->default_position(), static_cast<float>(fresh[expected[i].index].value.get()));
        // Fatal, because marks()[1] is read next.
        ASSERT_EQ(knobs[i]->marks().size(), expected[i].tick_count);
        // Only in a three-mark knob is the middle mark the default; the shape knob has its marks
        // at fixed quarters, checked after the loop.
        if (expected[i].tick_count == 3) {
            EXPECT_FLOAT_EQ(knobs[i]->marks()[1].position, expected[i].default_position);
        }
        EXPECT_EQ(knobs[i]->value_text(),
                  current().parameters[expected[i].index].text_from_value(stored(expected[i].index)));
    }
    EXPECT_EQ(positions(app->lfo_widgets(2).shape().marks()), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(EditorTest, ADraggedKnobKeepsItsPositionButItsTextFollows) {
    // Drive the first operator's pan knob through its own element.
    tk::Simulator<Message> sim(*app);
    const tk::Rectangle bounds = *sim.bounds_of(knob_id(op1_pan_index()));
    const tk::Point centre = bounds.center();
    sim.press(centre);
    sim.move_to({centre.x, centre.y - 10.0f});
    const QuenmiraKnob& pan = app->operator_widgets(0).panning();
    // Without a drag in progress the knob would simply follow the bank, and the checks below would
    // test nothing.
    ASSERT_TRUE(pan.is_dragging());
    const float held = pan.position();

    // The change goes through the state and reaches the knob at the next frame. Position and text
    // then disagree on purpose: the knob stays under the pointer while the text reads the new
    // value.
    state->set_parameter(static_cast<std::int32_t>(op1_pan_index()), 0.0f);
    sim.frame();
    EXPECT_EQ(pan.position(), held);
    EXPECT_EQ(pan.value_text(), "-50L");

    sim.release({centre.x, centre.y - 10.0f});
    // Once released, the knob follows again. The value is the one already in the bank, yet the
    // position moves from where the drag left it to 0.
    app->set_value(op1_pan_index(), 0.0);
    EXPECT_EQ(pan.position(), 0.0f);
}

TEST(LfoTargetPickerTest, OffersThePrefixOfTheTargetListInUpperCase) {
    auto state = create_sync_state();
    // Each later LFO can reach four more targets than the one before. The first list stops at the
    // last operator parameter and the fourth ends with LFO 3, so an LFO is not offered itself.
    const std::size_t counts[] = {33, 37, 41, 45};
    for (std::size_t j = 0; j < 4; ++j) {
        LfoTargetPicker picker(*state, j);
        EXPECT_EQ(picker.options().size(), counts[j]);
        EXPECT_EQ(picker.parameter_index(), 59 + 7 * j);
        EXPECT_EQ(picker.options().front().title, "MASTER VOLUME");
        EXPECT_EQ(picker.options()[2].title, "OP. 1 VOL");
        EXPECT_EQ(picker.options().back().parameter, lfo_target_list[counts[j] - 1].target);
    }
    EXPECT_EQ(LfoTargetPicker(*state, 0).options().back().title, "OP. 4 FREQ FINE");
    EXPECT_EQ(LfoTargetPicker(*state, 3).options().back().title, "LFO 3 AMOUNT");
}

TEST(LfoTargetPickerTest, SelectsBySyncValueAndStoresExactSteps) {
    auto state = create_sync_state();
    LfoTargetPicker first(*state, 0);
    // The options are spread evenly over 0 to 1: 33 options give a step of 1/32 = 0.03125. Values
    // outside the range take the nearest end. Just below 1, 0.999 x 32 = 31.97 must still give 32,
    // so truncating that product would be one short.
    EXPECT_EQ(first.position_for(1.0), 32u);
    EXPECT_EQ(first.position_for(2.0), 32u);
    EXPECT_EQ(first.position_for(-1.0), 0u);
    EXPECT_EQ(first.position_for(0.999), 32u);
    EXPECT_EQ(first.sync_value_for(1), 0.03125);
    LfoTargetPicker second(*state, 1);
    EXPECT_EQ(second.position_for(0.99), 36u);
    LfoTargetPicker last(*state, 3);
    EXPECT_EQ(last.sync_value_for(44), 44.0 * (1.0 / 44.0));
    // Each option has to survive the trip to a sync value and back for all four list lengths;
    // otherwise choosing one target could show its neighbour.
    for (std::size_t j = 0; j < 4; ++j) {
        LfoTargetPicker picker(*state, j);
        for (std::size_t i = 0; i < picker.options().size(); ++i) {
            EXPECT_EQ(picker.position_for(picker.sync_value_for(i)), i) << j << " " << i;
        }
    }
    first.set_value(1.0);
    EXPECT_EQ(first.selected(), 32u);
}

struct BooleanCase {
    std::size_t index;
    double stored;
    std::size_t shown;
};

class BooleanPickers : public EditorTest, public ::testing::WithParamInterface<BooleanCase> {};

TEST_P(BooleanPickers, ShowTheOptionTheValueTypeReads) {
    const auto [index, value, shown] = GetParam();
    app->set_value(index, value);
    // The address decides which picker to read. The last branch takes any LFO row other than bpm
    // sync as the mode, so cases may use only wave, bpm sync and mode indices.
    const ParameterAddress a = parameter_addresses[index];
    std::optional<std::size_t> selected;
    if (a.group == ParameterAddress::Group::Operator) {
        selected = app->operator_widgets(a.block).wave_type().selected_position();
    } else if (a.lfo_row() == LfoRow::BpmSync) {
        selected = app->lfo_widgets(a.block).bpm_sync().selected_position();
    } else {
        selected = app->lfo_widgets(a.block).mode().selected_position();
    }
    EXPECT_EQ(selected, shown);
}

// Wave 4, bpm sync 60, mode 63: the three differ at exactly 0.5.
INSTANTIATE_TEST_SUITE_P(Values, BooleanPickers,
                         ::testing::Values(BooleanCase{4, 0.5, 0}, BooleanCase{4, 0.51, 1}, BooleanCase{4, 0.0, 0},
                                           BooleanCase{60, 0.5, 0}, BooleanCase{60, 0.51, 1}, BooleanCase{60, 1.0, 1},
                                           BooleanCase{63, 0.49, 0}, BooleanCase{63, 0.5, 1},
                                           BooleanCase{63, 1.0, 1}));

TEST_F(EditorTest, BooleanPickerLabelsAreTheValueTextsInUpperCase) {
    const auto& wave = app->operator_widgets(1).wave_type();
    EXPECT_EQ(wave.title(), "WAVE");
    EXPECT_EQ(wave.label(0), "SINE");
    EXPECT_EQ(wave.label(1), "NOISE");
    const auto& lfo = app->lfo_widgets(0);
    EXPECT_EQ(lfo.bpm_sync().title(), "BPM SYNC");
    // The order is the reverse of what one might expect: position 0 is ON, and stored values up to
    // 0.5 select it, so a low value means synced.
    EXPECT_EQ(lfo.bpm_sync().label(0), "ON");
    EXPECT_EQ(lfo.bpm_sync().label(1), "OFF");
    EXPECT_EQ(lfo.mode().title(), "MODE");
    EXPECT_EQ(lfo.mode().label(0), "LOOP");
    EXPECT_EQ(lfo.mode().label(1), "ONCE");
}

TEST_F(EditorTest, PresetPickerSnapshotsAllNamesAndTheCurrentIndex) {
    // The program is chosen first because the name goes to the current program: "Glass" must land
    // at index 9. The picker is built after both calls and has to show them at once.
    state->set_program(9);
    state->set_program_name("Glass");
    PresetPicker picker(*state);
    ASSERT_EQ(picker.options().size(), 128u);
    EXPECT_EQ(picker.selected(), 9u);
    for (std::size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(picker.options()[i].index, i);
        EXPECT_EQ(picker.options()[i].title, state->program_name(static_cast<std::int64_t>(i)));
    }
    EXPECT_EQ(picker.options()[9].title, "Glass");
}

TEST_F(EditorTest, TheFirstOperatorHasNoAdditiveKnob) {
    EXPECT_FALSE(app->operator_widgets(0).additive());
    for (std::size_t k = 1; k < 4; ++k) {
        // Fatal, because the optional is dereferenced on the next line.
        ASSERT_TRUE(app->operator_widgets(k).additive());
        EXPECT_EQ(app->operator_widgets(k).additive()->title(), "ADDITIVE");
    }
}

TEST_F(EditorTest, TheRulesAreLightGreyAndTall) {
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(app->vertical_rule(j).color(), (tk::Color{0.8f, 0.8f, 0.8f, 1.0f}));
        EXPECT_EQ(app->vertical_rule(j).width(), 28.0f);
        EXPECT_EQ(app->vertical_rule(j).height(), 224.0f);
    }
}

} // namespace
} // namespace quenmira::testing
