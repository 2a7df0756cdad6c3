// What each message does to the bank, the host and the widgets, and how the
// editor follows changes made elsewhere through its frame polling.
#include <gtest/gtest.h>

#include <cmath>

#include "editor_fixture.hpp"
#include "parameters/parameter_catalogue.hpp"

namespace quenmira::testing {
namespace {

// The tests name catalogue entries by fixed position: index 2 must move operator 1's volume knob,
// 3 its panning knob, and 33 operator 3's target in the matrix. Reordering the catalogue therefore
// makes them fail instead of following along.
constexpr std::size_t op1_volume = 2;
constexpr std::size_t op1_pan = 3;
constexpr std::size_t op3_mod_out = 33;

// Pairs the value carried by the message with the one the bank must hold afterwards. They differ
// when the sent value lies outside 0 to 1.
struct SetParameterCase {
    double sent;
    double stored;
};

class SetParameterValues : public EditorTest, public ::testing::WithParamInterface<SetParameterCase> {};

// One message has to leave traces in four places: the host's automation list, the stored preset,
// the audio side's change set and the knob. The editor's own change set is the one that must stay
// empty.
TEST_P(SetParameterValues, StoresClampedSendsUnclampedMarksAudioOnly) {
    const auto [sent, expected_stored] = GetParam();
    app->update(message::SetParameter{op1_pan, sent});

    const auto automations = host.automations();
    // An ASSERT, because the lines below index into the list and would read past its end if
    // nothing had been reported.
    ASSERT_EQ(automations.size(), 1u);
    EXPECT_EQ(automations[0].index, static_cast<int>(op1_pan));
    // The host hears the value before clamping: a sent 1.5 is reported as 1.5f although the bank
    // stores 1.0.
    EXPECT_EQ(automations[0].value, static_cast<float>(sent));

    EXPECT_EQ(stored(op1_pan), expected_stored);
    // The pending mark travels in the same word as the value, so it is tested on the raw bits and
    // not on the number that get() returns.
    EXPECT_TRUE(AtomicParameterValue::is_pending(current().parameters[op1_pan].value.load_bits()));
    const ParameterChanges audio = audio_changes();
    ASSERT_TRUE(audio[op1_pan]);
    EXPECT_EQ(*audio[op1_pan], expected_stored);

    // The editor showed the change itself; it does not come back.
    ParameterChanges editor{};
    EXPECT_FALSE(state->bank.take_editor_changes(editor));

    const QuenmiraKnob& pan = app->operator_widgets(0).panning();
    // Position and text follow different values. For a sent 1.5 the knob stands at the clamped
    // 1.0, while its text must equal what the parameter makes of 1.5.
    EXPECT_EQ(pan.position(), knob_position(expected_stored));
    EXPECT_EQ(pan.value_text(), current().parameters[op1_pan].text_from_value(sent));
}

// One value inside the range, one above it, one below it, and the upper bound itself, which must
// pass through unaltered.
INSTANTIATE_TEST_SUITE_P(Values, SetParameterValues,
                         ::testing::Values(SetParameterCase{0.25, 0.25}, SetParameterCase{1.5, 1.0},
                                           SetParameterCase{-0.5, 0.0}, SetParameterCase{1.0, 1.0}));

TEST_F(EditorTest, SetParameterBeyondTheCatalogueChangesNothingAndTellsNoHost) {
    // Past the last index: still inside the change sets' last 64-bit word (191), and beyond it.
    for (std::size_t index : {parameter_count, std::size_t{191}, std::size_t{192}, std::size_t{1} << 40}) {
        // The last index also catches a cut to 32 bits: the low 32 bits of 2^40 are zero, so a
        // shortened index would look like a valid 0 and change that parameter.
        app->update(message::SetParameter{index, 0.7});
    }
    EXPECT_TRUE(host.automations().empty());
    ParameterChanges changes{};
    // A false result means that no index was marked for the audio side, so neither a stray mark
    // nor a wrapped index got through.
    EXPECT_FALSE(state->bank.get_changed_parameters_from_processing(changes));
}

// Index 10 appears twice on purpose. Both of its values must be reported, since the host gets
// three automations and not two, and the later 0.3 must win over 0.2 in the bank and in the
// envelope.
TEST_F(EditorTest, SetParametersAppliesEachPairInOrder) {
    app->update(message::SetParameters{{{10, 0.2}, {11, 0.6}, {10, 0.3}}});
    const auto automations = host.automations();
    ASSERT_EQ(automations.size(), 3u);
    EXPECT_EQ(automations[0].index, 10);
    EXPECT_EQ(automations[1].index, 11);
    EXPECT_EQ(automations[2].index, 10);
    EXPECT_EQ(automations[2].value, 0.3f);
    // The comparison is exact because the message carries doubles to the bank; a detour through
    // float would turn 0.3 into a slightly different number.
    EXPECT_EQ(stored(10), 0.3);
    EXPECT_EQ(stored(11), 0.6);
    EXPECT_FLOAT_EQ(app->operator_widgets(0).envelope().values().attack_duration, 0.3f);
    EXPECT_FLOAT_EQ(app->operator_widgets(0).envelope().values().attack_end_value, 0.6f);
}

// Covers two ways of having no host. With magic false, services are built over an effect record
// whose magic is zero; with magic true, the state gets a null pointer.
TEST_F(EditorTest, WithoutAHostGesturesStillChangeTheBank) {
    for (bool magic : {false, true}) {
        std::unique_ptr<HostServices> services;
        if (!magic) {
            host.effect().magic = 0; // an effect record without 'VstP'
            services = host.services();
        }
        auto unhosted = create_sync_state(std::move(services));
        ASSERT_TRUE(unhosted);
        // This editor works on the unhosted state, apart from the fixture's own app and state, so
        // what it shows can come only from the update below.
        EditorApplication editor(unhosted);
        editor.update(message::SetParameter{op1_volume, 0.75});
        EXPECT_EQ(unhosted->bank.current_preset().parameters[op1_volume].value.get(), 0.75);
        EXPECT_EQ(editor.operator_widgets(0).volume().position(), 0.75f);
    }
    // The services of the first pass were built over this recording host, so an empty list shows
    // that they reported nothing through the unrecognised record.
    EXPECT_TRUE(host.automations().empty());
}

TEST_F(EditorTest, ToggleVersionTextFlipsTheFlag) {
    EXPECT_FALSE(app->show_version_text());
    app->update(message::ToggleVersionText{});
    EXPECT_TRUE(app->show_version_text());
    app->update(message::ToggleVersionText{});
    EXPECT_FALSE(app->show_version_text());
}

TEST_F(EditorTest, VersionTextNamesTheReleaseAndRevision) {
    const std::string text = version_text();
    const auto newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const std::string build = text.substr(newline + 1);
    // Guards the substr below. The shortest accepted text has 16 characters, and with fewer the
    // unsigned size() - 16 would wrap to a huge length.
    ASSERT_GE(build.size(), std::string("Build: v0.5.1 ()").size());
    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // test for a prefix.
    EXPECT_EQ(build.rfind("Build: v0.5.1 (", 0), 0u) << build;
    EXPECT_EQ(build.back(), ')');
    // The prefix takes 15 characters and the closing bracket one more: a line of 23 characters
    // leaves 23 - 16 = 7 for the revision.
    const std::string revision = build.substr(15, build.size() - 16);
    EXPECT_TRUE(revision == "unknown" || revision.size() == 7) << revision;
}

TEST_F(EditorTest, SelectPresetReachesTheWidgetsAtTheNextFrameAndHasTheHostReadTheProgramAgain) {
    // Give preset 5 values that differ from preset 0's.
    state->set_program(5);
    state->set_parameter(static_cast<std::int32_t>(op1_volume), 0.125f);
    state->set_parameter(static_cast<std::int32_t>(op3_mod_out), 0.0f);
    state->set_parameter(59, 1.0f); // LFO 1 target
    state->set_program_name("Bells");
    // Back to preset 0 before the editor is made, so that it opens on other values and choosing
    // preset 5 is a real change.
    state->set_program(0);
    app = std::make_unique<EditorApplication>(state);
    app->update(message::WindowFrame{}); // the marks of the writes above
    // Calls recorded during the preparation are dropped, so that the single display update counted
    // below belongs to the preset choice alone.
    host.clear();
    // Without this difference the later check for 0.125 would pass even if the widgets had not
    // moved.
    ASSERT_NE(app->operator_widgets(0).volume().position(), 0.125f);

    app->update(message::SelectPreset{5});
    EXPECT_EQ(state->bank.current_index(), 5u);
    // A preset change is not reported parameter by parameter; the host is asked once to refresh
    // its display.
    EXPECT_TRUE(host.automations().empty());
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 1u) << "the host's program display follows";
    EXPECT_EQ(app->preset_picker().selected(), 0u); // until the frame

    app->update(message::WindowFrame{});
    EXPECT_EQ(app->preset_picker().selected(), 5u);
    EXPECT_EQ(app->preset_picker().options()[5].title, "Bells");
    EXPECT_EQ(app->operator_widgets(0).volume().position(), 0.125f);
    EXPECT_EQ(app->modulation_matrix().operator_3_target(), 0u);
    // The 1.0 written to index 59 comes out as list position 32.
    EXPECT_EQ(app->lfo_widgets(0).target().selected(), 32u);
    // The audio side gets the whole new preset.
    const ParameterChanges audio = audio_changes();
    // Every index must be marked, including those whose values are the same in both presets.
    for (std::size_t i = 0; i < parameter_count; ++i) {
        EXPECT_TRUE(audio[i]) << i;
    }
    // Checked again after the frame, because moving the widgets to the new values must not send
    // those values to the host.
    EXPECT_TRUE(host.automations().empty());
}

TEST_F(EditorTest, SelectPresetOutOfRangeIsIgnored) {
    // There are 128 presets, so 128 is the first index past the end. The next one has zeros in its
    // low 32 bits and would pass for preset 0 if shortened.
    app->update(message::SelectPreset{128});
    app->update(message::SelectPreset{std::size_t{1} << 40});
    EXPECT_EQ(state->bank.current_index(), 0u);
    EXPECT_FALSE(state->bank.preset_list_changed());
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(EditorTest, AFrameThatFindsNothingKeepsTheView) {
    app->update(message::WindowFrame{});
    EXPECT_FALSE(app->frame_changed_view()) << "an idle frame builds no new tree";
    state->set_parameter(static_cast<std::int32_t>(op1_pan_index()), 0.25f);
    app->update(message::WindowFrame{});
    EXPECT_TRUE(app->frame_changed_view()) << "a host change";
    // The frame before has used up the mark of the host's write, so this one is idle again. A mark
    // left standing would rebuild the view at each frame.
    app->update(message::WindowFrame{});
    EXPECT_FALSE(app->frame_changed_view());
    state->set_program_name("Renamed");
    app->update(message::WindowFrame{});
    EXPECT_TRUE(app->frame_changed_view()) << "a new preset list";
}

TEST_F(EditorTest, HostWritesReachTheWidgetsAtTheNextFrameOnly) {
    state->set_parameter(static_cast<std::int32_t>(op1_pan), 0.25f);
    state->set_parameter(static_cast<std::int32_t>(op3_mod_out), 0.0f);
    state->set_parameter(4, 1.0f); // operator 1 wave: noise
    // The bank already holds 0.25 here, but the knob keeps its opening position because widgets
    // are moved by the frame and not by the write.
    EXPECT_EQ(app->operator_widgets(0).panning().position(), 0.5f);

    app->update(message::WindowFrame{});
    EXPECT_EQ(app->operator_widgets(0).panning().position(), 0.25f);
    // Panning is shown relative to the centre: (0.25 - 0.5) * 100 = -25, with L for the left side.
    EXPECT_EQ(app->operator_widgets(0).panning().value_text(), "-25L");
    EXPECT_EQ(app->modulation_matrix().operator_3_target(), 0u);
    EXPECT_EQ(app->operator_widgets(0).wave_type().selected_position(), 1u);
    EXPECT_TRUE(host.automations().empty());
}

TEST_F(EditorTest, ARenameRebuildsThePresetPickerAtTheNextFrame) {
    // A copy, not a reference: the frame below replaces the picker's options, and a reference into
    // the old ones could dangle.
    const std::string old_name = app->preset_picker().options()[0].title;
    state->set_program_name("Warm pad");
    EXPECT_EQ(app->preset_picker().options()[0].title, old_name);
    app->update(message::WindowFrame{});
    EXPECT_EQ(app->preset_picker().options()[0].title, "Warm pad");
    EXPECT_EQ(app->preset_picker().options().size(), 128u);
    // Without a change the picker is kept.
    const PresetPicker* rebuilt = &app->preset_picker();
    app->update(message::WindowFrame{});
    EXPECT_EQ(&app->preset_picker(), rebuilt);
}

TEST_F(EditorTest, APresetChunkLoadReachesEveryWidget) {
    state->set_parameter(static_cast<std::int32_t>(op1_volume), 0.2f);
    state->set_parameter(60, 1.0f); // LFO 1 bpm sync off
    const std::vector<char> chunk = state->get_chunk(true);
    state->set_parameter(static_cast<std::int32_t>(op1_volume), 0.9f);
    state->set_parameter(60, 0.0f);
    // The widgets must first show the later values; otherwise the check after the load could not
    // tell a loaded 0.2 from one that had been there before.
    app->update(message::WindowFrame{});
    ASSERT_EQ(app->operator_widgets(0).volume().position(), 0.9f);

    ASSERT_TRUE(state->set_chunk(chunk, true));
    app->update(message::WindowFrame{});
    EXPECT_EQ(app->operator_widgets(0).volume().position(), 0.2f);
    EXPECT_EQ(app->lfo_widgets(0).bpm_sync().selected_position(), 1u);
}

TEST_F(EditorTest, ABankChunkLoadReachesTheWidgetsAndThePresetPicker) {
    state->set_program(3);
    state->set_program_name("Third");
    state->set_program(7);
    state->set_parameter(static_cast<std::int32_t>(op1_volume), 0.3f);
    const std::vector<char> bank = state->get_chunk(false);
    state->set_parameter(static_cast<std::int32_t>(op1_volume), 0.9f);
    // Only the current program can be renamed, so the test steps to 3 and back to 7. The return
    // matters: the load must find program 7 selected to show that the number stays.
    state->set_program(3);
    state->set_program_name("Renamed");
    state->set_program(7);
    app->update(message::WindowFrame{});
    ASSERT_EQ(app->preset_picker().selected(), 7u);
    ASSERT_EQ(app->operator_widgets(0).volume().position(), 0.9f);

    // The program number stays; its values and every name come from the bank.
    ASSERT_TRUE(state->set_chunk(bank, false));
    app->update(message::WindowFrame{});
    EXPECT_EQ(app->preset_picker().selected(), 7u);
    EXPECT_EQ(app->preset_picker().options()[3].title, "Third");
    EXPECT_EQ(app->operator_widgets(0).volume().position(), 0.3f);
}

TEST_F(EditorTest, EnvelopeViewMessagesChangeTheirEnvelopes) {
    const float initial = app->operator_widgets(2).envelope().zoom();
    app->update(message::ZoomEnvelopeIn{2});
    EXPECT_EQ(app->operator_widgets(2).envelope().zoom(), initial * 0.5f);
    EXPECT_EQ(app->operator_widgets(1).envelope().zoom(), initial);
    // Zooming in halves the value and zooming out doubles it. After one step in, two steps out
    // give initial * 0.5 * 2 * 2 = initial * 2, exact in floats because the factors are powers of
    // two.
    app->update(message::ZoomEnvelopeOut{2});
    app->update(message::ZoomEnvelopeOut{2});
    EXPECT_EQ(app->operator_widgets(2).envelope().zoom(), initial * 2.0f);
    app->update(message::FitEnvelope{3});
    EXPECT_EQ(app->operator_widgets(3).envelope().offset(), 0.0f);

    // Unlike the messages above, this one names no operator and sets zoom and offset on all four
    // envelopes.
    app->update(message::ShareEnvelopeViewport{0.5f, -0.25f});
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(app->operator_widgets(k).envelope().zoom(), 0.5f) << k;
        EXPECT_EQ(app->operator_widgets(k).envelope().offset(), -0.25f) << k;
    }
    // An operator index outside 0-3 is ignored rather than trusted.
    app->update(message::ZoomEnvelopeIn{4});
    EXPECT_TRUE(host.automations().empty());
}

TEST_F(EditorTest, EveryOpeningStartsFromTheBankWithTheVersionHiddenAndTheInitialZoom) {
    app->update(message::ToggleVersionText{});
    app->update(message::ZoomEnvelopeIn{0});
    // Of the three changes only this one goes to the bank, so it alone must survive into the
    // reopened editor; the other two belong to the first editor object.
    app->update(message::SetParameter{op1_pan, 0.75});
    EditorApplication reopened(state);
    EXPECT_FALSE(reopened.show_version_text());
    EXPECT_EQ(reopened.operator_widgets(0).envelope().zoom(), 0.25f);
    EXPECT_EQ(reopened.operator_widgets(0).panning().position(), 0.75f);
}

} // namespace
} // namespace quenmira::testing
