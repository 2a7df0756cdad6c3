// Synthetic pointer, wheel and key events through the laid-out editor: each
// gesture produces the right messages, and applying them changes the bank.
#include <gtest/gtest.h>

#include "editor_fixture.hpp"
#include "gui/lfo_target_picker.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"
#include "gui/tuning_control.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

// Drives the laid-out editor through a simulator: a test finds a widget's centre, plays a gesture
// there, and gets back the messages the gesture produced. The simulator also applies those
// messages to app, so a test can then check the message, the stored parameter in the bank, the
// widget and the calls recorded by the host. The clock is simulated and moves with advance() and
// frame(). A change made directly on app or state, past the simulator, is followed by refresh() or
// by frames before the screen is used or checked again.
class EditorInteraction : public EditorTest {
protected:
    // sim takes a reference to *app while the fixture is being constructed, so EditorTest's
    // constructor must already have created app; SetUp would run too late.
    EditorInteraction() : sim(*app) {}

    // The sync value a message carries for the parameter, or -1.
    static double value_for(const std::vector<Message>& messages, std::size_t index, std::size_t nth = 0) {
        // Messages of other kinds and for other parameters are skipped without being counted, so
        // nth numbers the matches alone.
        for (const Message& m : messages) {
            if (const auto* set = std::get_if<message::SetParameter>(&m); set && set->index == index) {
                // nth counts down at each match: with nth = 1 the first match sees 1 and lowers it
                // to 0, and the second match returns its value.
                if (nth-- == 0) {
                    return set->value;
                }
            }
        }
        // Sync values in these tests run from 0 to 1, so -1 cannot be confused with one, and
        // expecting -1.0 means "no such message".
        return -1.0;
    }

    tk::Simulator<Message> sim;
};

// Parameter index of operator 1's volume, which has a knob of its own and is also moved by the
// first square of the matrix.
constexpr std::size_t op1_volume = 2;

TEST_F(EditorInteraction, DraggingAKnobUpSendsOneMessagePerMovement) {
    // Read before the press, because every expected value below counts from the position at which
    // the drag began.
    const float start = app->operator_widgets(0).panning().position();
    const tk::Point c = centre_of(sim, knob_id(op1_pan_index()));
    sim.press(c);
    const auto first = sim.move_to({c.x, c.y - 10.0f});
    // This point is 30 above the press but 20 above the previous one. The expected value uses 30,
    // so it holds whether the knob adds up steps or measures from the press.
    const auto second = sim.move_to({c.x + 3.0f, c.y - 30.0f}); // sideways movement does not count
    sim.release({c.x + 3.0f, c.y - 30.0f});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // 10 pixels up give 10 * 0.00385 = 0.0385, and 30 give 0.1155. The start must lie at least
    // that far below 1, or clamping would change the result.
    EXPECT_NEAR(value_for(first, op1_pan_index()), start + 10 * 0.00385, 1e-6);
    EXPECT_NEAR(value_for(second, op1_pan_index()), start + 30 * 0.00385, 1e-6);
    // Applied: the bank, the host and the knob itself.
    EXPECT_NEAR(stored(op1_pan_index()), start + 30 * 0.00385, 1e-6);
    // One automation per message: the press and the release add none.
    EXPECT_EQ(host.automations().size(), 2u);
    // The literal 3 must be the same parameter as op1_pan_index(), or the knob's text would be
    // compared with another parameter's.
    EXPECT_EQ(app->operator_widgets(0).panning().value_text(), current().parameters[3].text_from_value(stored(3)));
}

TEST_F(EditorInteraction, ShiftMakesDragsAndWheelStepsFine) {
    const float start = app->operator_widgets(0).panning().position();
    const tk::Point c = centre_of(sim, knob_id(op1_pan_index()));
    // Shift goes down before the press, so the whole drag is fine from its first pixel.
    sim.key_press(tk::Key::Shift);
    sim.press(c);
    const auto fine = sim.move_to({c.x, c.y - 10.0f});
    sim.release({c.x, c.y - 10.0f});
    // Shift scales by 0.02: 10 pixels move the knob by 0.00077 instead of 0.0385.
    EXPECT_NEAR(value_for(fine, op1_pan_index()), start + 10 * 0.00385 * 0.02, 1e-6);
    const auto wheel = sim.scroll_lines(c, 1.0f);
    // The wheel step starts from where the drag ended: 0.00077 plus a fine line of 0.0002 makes
    // 0.00097 above start. The tolerance of 1e-6 is far below either step.
    EXPECT_NEAR(value_for(wheel, op1_pan_index()), start + 10 * 0.00385 * 0.02 + 0.01 * 0.02, 1e-6);

    sim.key_release(tk::Key::Shift);
    sim.advance(1000); // not a double click
    // Read again, since the fine drag and the wheel have moved the knob away from start.
    const float now = app->operator_widgets(0).panning().position();
    sim.press(c);
    const auto coarse = sim.move_to({c.x, c.y + 10.0f});
    sim.release({c.x, c.y + 10.0f});
    // With Shift up the full step is back, and dragging down lowers the value: 10 pixels take off
    // 0.0385.
    EXPECT_NEAR(value_for(coarse, op1_pan_index()), now - 10 * 0.00385, 1e-6);
}

TEST_F(EditorInteraction, WheelStepsByLinesAndPixelsCountAsOneLine) {
    const float start = app->operator_widgets(0).panning().position();
    const tk::Point c = centre_of(sim, knob_id(op1_pan_index()));
    EXPECT_NEAR(value_for(sim.scroll_lines(c, 2.0f), op1_pan_index()), start + 0.02, 1e-6);
    // The 37 pixels count as one line, and the negative sign turns it downward. It acts on the
    // value the first scroll left: 0.02 - 0.01 leaves start + 0.01.
    EXPECT_NEAR(value_for(sim.scroll_pixels(c, -37.0f), op1_pan_index()), start + 0.01, 1e-6);
    // Outside the knob the wheel does nothing to it.
    EXPECT_TRUE(sim.scroll_lines({c.x + 40.0f, c.y - 40.0f}, 1.0f).empty());
}

TEST_F(EditorInteraction, AClampedMovementStillSendsItsMessage) {
    // The knob starts at the top of its range, so any upward movement has to be clamped.
    app->set_value(op1_pan_index(), 1.0);
    sim.refresh();
    const tk::Point c = centre_of(sim, knob_id(op1_pan_index()));
    sim.press(c);
    const auto moved = sim.move_to({c.x, c.y - 20.0f});
    sim.release({c.x, c.y - 20.0f});
    // Unclamped, 20 pixels would add 0.077. Comparing with 1.0 also proves that a message was
    // sent, as value_for would give -1 without one.
    EXPECT_EQ(value_for(moved, op1_pan_index()), 1.0);
    EXPECT_EQ(value_for(sim.scroll_lines(c, 1.0f), op1_pan_index()), 1.0);
}

TEST_F(EditorInteraction, DoubleClickResetsToTheDefaultOnlyWithin300MsAtTheSamePlace) {
    // 0.9 is well away from the default of 0.5, so a reset cannot pass unnoticed.
    app->set_value(op1_volume, 0.9);
    sim.refresh();
    const tk::Point c = centre_of(sim, knob_id(op1_volume));
    sim.click(c);
    sim.advance(400);
    // 400 ms have gone by since the first click, past the 300 ms limit, so this click counts as a
    // first one again.
    EXPECT_EQ(value_for(sim.click(c), op1_volume), -1.0); // too slow: a new drag
    sim.advance(100);
    // One pixel to the side is already another place, though only 100 ms have passed.
    sim.press({c.x + 1.0f, c.y});
    sim.release({c.x + 1.0f, c.y});
    sim.advance(50);
    // The last click at c is just 150 ms old here, but the press one pixel away came between. A
    // press is therefore compared with the latest one, not with any earlier press at the same
    // point.
    EXPECT_EQ(value_for(sim.press(c), op1_volume), -1.0); // another place
    sim.release(c);
    sim.advance(250);
    // 250 ms after the previous press at exactly c: both conditions hold, and the knob resets.
    const auto reset = sim.click(c);
    EXPECT_EQ(value_for(reset, op1_volume), 0.5);
    EXPECT_EQ(value_for(reset, op1_volume, 1), -1.0); // exactly one message
    EXPECT_EQ(stored(op1_volume), 0.5);
}

TEST_F(EditorInteraction, ChoosingARadioButtonSendsItsOptionsValue) {
    const auto noise = sim.click(centre_of(sim, radio_id(17, 1))); // operator 2 wave
    // Comparing the whole vector also rules out any further message from the click.
    EXPECT_EQ(noise, (std::vector<Message>{message::SetParameter{17, 1.0}}));
    EXPECT_EQ(app->operator_widgets(1).wave_type().selected_position(), 1u);
    EXPECT_EQ(sim.click(centre_of(sim, radio_id(60, 1))), (std::vector<Message>{message::SetParameter{60, 1.0}}));
    EXPECT_EQ(sim.click(centre_of(sim, radio_id(63, 1))), (std::vector<Message>{message::SetParameter{63, 1.0}}));
    // Parameter 63 goes to 1 and back to 0, which shows that the first option can be chosen again
    // and sends its own value.
    EXPECT_EQ(sim.click(centre_of(sim, radio_id(63, 0))), (std::vector<Message>{message::SetParameter{63, 0.0}}));
    EXPECT_EQ(stored(63), 0.0);
    // Parameter 60 keeps its 1.0 while 63 is switched back.
    EXPECT_EQ(stored(60), 1.0);
}

TEST_F(EditorInteraction, ChoosingAnLfoTargetSendsTheStepOfItsPosition) {
    // Opening the list is not a choice yet, so it sends nothing.
    EXPECT_TRUE(sim.click(centre_of(sim, lfo_target_picker_id(0))).empty());
    const auto menu = sim.user_interface().menu_bounds();
    ASSERT_TRUE(menu);
    // Entries are as high as the text plus the list's padding; entry 0 is
    // scrolled to the top for the selection at position 0.
    const tk::Point second_entry{menu->x + 20.0f, menu->y + 1.0f + 24.0f + 12.0f};
    const auto chosen = sim.click(second_entry);
    // Position 1 is sent as 1/32 = 0.03125. A power of two is exact in both float and double, so
    // the stored value and the host's float can be compared with plain equality.
    EXPECT_EQ(chosen, (std::vector<Message>{message::SetParameter{59, 0.03125}}));
    EXPECT_FALSE(sim.user_interface().menu_bounds());
    EXPECT_EQ(app->lfo_widgets(0).target().selected(), 1u);
    EXPECT_EQ(stored(59), 0.03125);
    ASSERT_EQ(host.automations().size(), 1u);
    EXPECT_EQ(host.automations()[0].value, 0.03125f);
}

TEST_F(EditorInteraction, ChoosingAPresetSelectsItAndOnlyUpdatesTheHostsDisplay) {
    sim.click(centre_of(sim, preset_picker_id));
    const auto menu = sim.user_interface().menu_bounds();
    ASSERT_TRUE(menu);
    // 1 for the border, two entries of 24 and half an entry: 61 below the menu's top is the middle
    // of entry 2.
    const auto chosen = sim.click({menu->x + 20.0f, menu->y + 1.0f + 2 * 24.0f + 12.0f});
    EXPECT_EQ(chosen, (std::vector<Message>{message::SelectPreset{2}}));
    EXPECT_EQ(state->bank.current_index(), 2u);
    // The bank already has the new preset; the picker is checked after a frame has run.
    sim.frame();
    EXPECT_EQ(app->preset_picker().selected(), 2u);
    // The preset's parameters are not automated one by one; the host gets a single display update
    // instead.
    EXPECT_TRUE(host.automations().empty());
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 1u);
}

// The instance's MIDI channel is no parameter: choosing one automates nothing, and
// the host hears that its session changed (VST 2.4: audioMasterUpdateDisplay).
TEST_F(EditorInteraction, ChoosingAMidiChannelSetsTheInstancesAndTellsTheHostTheSessionChanged) {
    sim.click(centre_of(sim, midi_channel_picker_id));
    const auto menu = sim.user_interface().menu_bounds();
    ASSERT_TRUE(menu);
    // Omni and 16 channels make 17 entries, all of which need room below the list, or the entry
    // offsets used below would not be dependable.
    EXPECT_LE(menu->bottom(), EditorApplication::window_height);
    const tk::Image image = sim.render();
    ASSERT_TRUE(image.write_png(tk::artifact_path("editor-midi-channel-menu.png")));
    // Entry 0 is Omni, entry n channel n.
    const auto chosen = sim.click({menu->x + 20.0f, menu->y + 1.0f + 5 * 24.0f + 12.0f});
    EXPECT_EQ(chosen, (std::vector<Message>{message::SelectMidiChannel{5}}));
    EXPECT_EQ(state->midi_channel(), *MidiChannelSetting::channel(5));
    EXPECT_EQ(app->midi_channel_picker().shown(), *MidiChannelSetting::channel(5));
    EXPECT_TRUE(host.automations().empty());
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 1u);
    // The channel it already has, or no channel at all, changes nothing.
    app->update(message::SelectMidiChannel{5});
    // 17 is one past the last channel. It must leave the setting at 5 and the host's update count
    // at 1.
    app->update(message::SelectMidiChannel{17});
    EXPECT_EQ(state->midi_channel(), *MidiChannelSetting::channel(5));
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 1u);
    // Going back to Omni is a real change, so the host hears of it a second time.
    app->update(message::SelectMidiChannel{0});
    EXPECT_TRUE(state->midi_channel().is_omni());
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 2u);
}

// The expression view's MIDI list is the same setting: choosing there tells the
// host as well, and the sound view's list shows it.
TEST_F(EditorInteraction, TheSecondViewsMidiListIsTheSameSetting) {
    // Both views use the same id for their MIDI list, so the tab must be switched first for the
    // next click to reach the expression view's list.
    sim.click(centre_of(sim, view_tab_id));
    sim.click(centre_of(sim, midi_channel_picker_id));
    const auto menu = sim.user_interface().menu_bounds();
    ASSERT_TRUE(menu);
    EXPECT_LE(menu->bottom(), EditorApplication::window_height);
    // 1 + 9 * 24 + 12 = 229 below the menu's top, the middle of the entry for channel 9.
    sim.click({menu->x + 20.0f, menu->y + 1.0f + 9 * 24.0f + 12.0f});
    EXPECT_EQ(state->midi_channel(), *MidiChannelSetting::channel(9));
    EXPECT_EQ(app->expression_view().midi_channel_picker().shown(), *MidiChannelSetting::channel(9));
    EXPECT_EQ(app->midi_channel_picker().shown(), *MidiChannelSetting::channel(9));
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 1u);
    EXPECT_TRUE(host.automations().empty());
}

// The tuning control in the expression view: a tuning set elsewhere shows its
// description line within a second of frames, and 12-TET goes back to equal
// temperament and tells the host the session changed, once.
TEST_F(EditorInteraction, TheTuningControlShowsTheTuningAndGoesBackToTwelveTet) {
    sim.click(centre_of(sim, view_tab_id));
    // A Scala scale held in a string: a comment, the description the control should show, the
    // number of notes, then 50 cents and the octave.
    const TuningRead quarter_tones = Tuning::from_scala("! q.scl\nQuarter tones\n2\n50.0\n2/1\n");
    ASSERT_TRUE(quarter_tones.tuning) << quarter_tones.error;
    state->tuning.set(*quarter_tones.tuning);
    // 70 frames of 15 ms are 1050 ms, just over the second the control may take to notice the
    // change.
    for (int frame = 0; frame < 70; ++frame) // 1 s of 15 ms frames
        sim.frame();
    EXPECT_EQ(app->tuning_control().shown(), "Quarter tones");
    EXPECT_TRUE(sim.bounds_of_text("Quarter tones")) << "the line is on screen";
    sim.click(centre_of(sim, tuning_reset_button_id));
    EXPECT_TRUE(state->tuning.current().is_equal_temperament());
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 1u);
    sim.click(centre_of(sim, tuning_reset_button_id));
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 1u) << "nothing changed the second time";
    EXPECT_TRUE(host.automations().empty());
}

// A file refused after the dialog closed shows why at once, with a stand-in zenity
// on PATH that picks a scale cut short.
TEST_F(EditorInteraction, AFileRefusedFromTheDialogShowsWhyOnScreen) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("quenmira-dialog-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The header promises 3 notes but one pitch follows, so the dialog succeeds and the reading of
    // the file is what gets refused.
    std::ofstream(folder / "broken.scl") << "Broken\n3\n100.0\n";
    // Like the real zenity, the script prints the chosen path on its standard output.
    std::ofstream(folder / "zenity") << "#!/bin/sh\nprintf '%s\\n' '" << (folder / "broken.scl").string() << "'\n";
    // A newly written file is not executable, and the script could not be started without this.
    fs::permissions(folder / "zenity", fs::perms::owner_all);
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder.string() + ":" + path).c_str(), 1);
    // A second editor on the same state, since the fixture's own was built under the normal PATH.
    // PATH is restored right after, so the dialog opened later depends on what the constructor
    // found.
    EditorApplication editor(state); // finds the stand-in
    ::setenv("PATH", path.c_str(), 1);
    tk::Simulator<Message> on_screen(editor);
    on_screen.click(centre_of(on_screen, view_tab_id));
    // The text before loading, kept to check later that it has left the screen.
    const std::string playing = editor.tuning_control().shown();
    ASSERT_TRUE(on_screen.bounds_of_text(playing));
    on_screen.click(centre_of(on_screen, tuning_load_button_id));
    // The frames let the control notice that the dialog has ended; the limit of 600 stops a
    // hanging dialog from blocking the test run.
    for (int frame = 0; frame < 600 && editor.tuning_control().dialog_open(); ++frame) { // 3 s at most
        on_screen.frame();
        // The dialog is a real process and needs real time, which the simulated clock does not
        // give it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(editor.tuning_control().dialog_open()) << "the stand-in dialog did not close within 3 s";
    EXPECT_NE(editor.tuning_control().shown().find("line"), std::string::npos) << editor.tuning_control().shown();
    // Checks the drawn text as well as the control's own: a control that changed without the view
    // being rebuilt would fail here.
    EXPECT_FALSE(on_screen.bounds_of_text(playing)) << "the line on screen still reads " << playing;
    fs::remove_all(folder);
}

TEST_F(EditorInteraction, TheMidiChannelPickerFollowsAChannelSetElsewhere) {
    // Set on the shared state without any message, so the pickers of both views have to find the
    // change by themselves.
    state->set_midi_channel(*MidiChannelSetting::channel(16)); // a bank the host loaded
    sim.frame();
    EXPECT_EQ(app->midi_channel_picker().shown(), *MidiChannelSetting::channel(16));
    EXPECT_EQ(app->expression_view().midi_channel_picker().shown(), *MidiChannelSetting::channel(16));
    EXPECT_EQ(host.count_of(vst2::audioMasterUpdateDisplay), 0u) << "the host made the change itself";
}

TEST_F(EditorInteraction, HeaderAndEnvelopeButtonsSendTheirMessages) {
    EXPECT_EQ(sim.click(centre_of(sim, info_button_id)), (std::vector<Message>{message::ToggleVersionText{}}));
    EXPECT_TRUE(app->show_version_text());
    // Each of the three buttons is clicked on a different operator, so a message with a wrong or
    // fixed index would not match.
    EXPECT_EQ(sim.click(centre_of(sim, envelope_button_id(2, "out"))),
              (std::vector<Message>{message::ZoomEnvelopeOut{2}}));
    EXPECT_EQ(sim.click(centre_of(sim, envelope_button_id(1, "in"))),
              (std::vector<Message>{message::ZoomEnvelopeIn{1}}));
    EXPECT_EQ(sim.click(centre_of(sim, envelope_button_id(3, "fit"))),
              (std::vector<Message>{message::FitEnvelope{3}}));
    const Envelope& second = app->operator_widgets(1).envelope();
    const auto dist = sim.click(centre_of(sim, envelope_button_id(1, "dist")));
    // The viewport is read after the click, which works because sharing leaves the source's own
    // view as it was.
    EXPECT_EQ(dist, (std::vector<Message>{message::ShareEnvelopeViewport{second.zoom(), second.offset()}}));
    // Operator 2 was zoomed in and operator 3 out above, so equal zooms here are the work of DIST.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(app->operator_widgets(k).envelope().zoom(), second.zoom()) << k;
    }
}

TEST_F(EditorInteraction, DistSharesTheViewAScrollLeftBehindAtTheNextFrame) {
    // Scrolling by dragging the background sends no message, yet DIST must
    // carry the new view.
    const Envelope& first = app->operator_widgets(0).envelope();
    // The point is given in the canvas's own coordinates and must hit bare background, as a drag
    // on a handle would edit the envelope instead of scrolling it.
    const tk::Point empty = on_canvas(sim, first, {200.0f, 35.0f});
    EXPECT_TRUE(sim.drag(empty, {empty.x - 100.0f, empty.y}, 4).empty());
    const float scrolled = first.offset();
    // Makes sure the drag really scrolled; with an offset still at 0 the comparison below would
    // prove nothing.
    ASSERT_LT(scrolled, 0.0f);
    // Needed before the click: the scroll sent no message, so it is this frame that brings the new
    // view into DIST's message.
    sim.frame();
    EXPECT_EQ(sim.click(centre_of(sim, envelope_button_id(0, "dist"))),
              (std::vector<Message>{message::ShareEnvelopeViewport{first.zoom(), scrolled}}));
}

TEST_F(EditorInteraction, TheEnvelopeAndTheMatrixReceiveThePointer) {
    // Dragging the first operator's matrix square upward raises its volume.
    const tk::Rectangle square = operator_square(0);
    const auto master = sim.bounds_of(master_block_id);
    ASSERT_TRUE(master);
    // The matrix sits at the bottom of the master block.
    const tk::Point origin{master->x, master->bottom() - ModulationMatrix::canvas_height};
    // The square is in canvas coordinates, so the canvas origin is added to get a window point.
    const tk::Point grab{origin.x + square.center().x, origin.y + square.center().y};
    const float before = static_cast<float>(stored(op1_volume));
    sim.move_to(grab);
    sim.press(grab);
    const auto moved = sim.move_to({grab.x, grab.y - 10.0f});
    sim.release({grab.x, grab.y - 10.0f});
    // The matrix moves by 0.01 per pixel, so 10 pixels give 0.1, where a knob would give 0.0385.
    EXPECT_NEAR(value_for(moved, op1_volume), before + 0.1, 1e-6);
    // The volume knob follows the square, as both show the same parameter.
    EXPECT_NEAR(app->operator_widgets(0).volume().position(), before + 0.1, 1e-6);
}

} // namespace
} // namespace quenmira::testing
