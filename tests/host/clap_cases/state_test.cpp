// The CLAP state: the VST 2.4 bank chunk behind a line with the format version
// and the program, through streams that move any number of bytes; a state that
// does not load changes nothing and says why in the host's log.
#include "clap_fixture.hpp"

#include "host/test_host.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quenmira::test {
namespace {

class ClapState : public ClapPluginTest {
protected:
    // Goes through flush, so it is meant for an instance that is not processing. The tests call it
    // before they activate.
    void set_value(clap_id id, double plain) {
        ClapEventList events;
        events.add(clap_param_value(0, id, plain).header);
        params().flush(&host_.plugin(), events.input(), nullptr);
    }
    // A few seconds of a chord, seeded, at 48 kHz.
    static std::vector<float> render_chord(ClapTestHost& host) {
        // The host must be inactive on entry and is left inactive again, so the same instance can
        // be saved or rendered afterwards.
        EXPECT_TRUE(host.activate(48000, 1, 512));
        // Without a fixed seed, two renders of the same settings could differ in their noise and
        // could not be compared sample by sample.
        host.extension<quenmira_plugin_noise_seed>(QUENMIRA_EXT_NOISE_SEED)->set(&host.plugin(), 99);
        TimedEvents events;
        for (const std::int16_t key : {48, 55, 64})
            events.add(0, clap_note(CLAP_EVENT_NOTE_ON, 0, key, 0.8));
        std::vector<float> left = render_clap(host, 48000, 512, events).left;
        host.deactivate();
        return left;
    }
};

constexpr std::string_view first_line_end = "\n";

TEST_F(ClapState, HoldsTheVst2BankChunkBehindItsFirstLine) {
    const std::size_t wave = *operator_parameter_index(0, OperatorRow::WaveType);
    const std::size_t feedback = *operator_parameter_index(1, OperatorRow::Feedback);
    set_value(static_cast<clap_id>(wave), 1.0);
    // 0.375 is exact in binary, so the CLAP double and the VST float below are the same number and
    // can't make the two chunks differ.
    set_value(static_cast<clap_id>(feedback), static_cast<double>(0.375f));
    const std::vector<char> state = host_.save_state();
    const std::string text(state.begin(), state.end());
    // Only the first newline separates the line from the bank; any later one belongs to the bank.
    const std::size_t line = text.find(first_line_end);
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(text.substr(0, line), "QuenmiraClapState 1 program=0");

    TestHost vst;
    ASSERT_TRUE(vst.load(built_plugin_path())) << vst.error();
    vst.dispatch(vst2::effOpen);
    vst.set_parameter(static_cast<vst2::int32>(wave), static_cast<float>(position_sync(row_value(wave).mapping, 1)));
    vst.set_parameter(static_cast<vst2::int32>(feedback), 0.375f);
    void* chunk = nullptr;
    const auto size = vst.dispatch(vst2::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 0);
    // The whole remainder is compared byte for byte, so the CLAP state may add nothing after the
    // bank. The text is copied from the plug-in's own memory, which has to happen before unload.
    EXPECT_EQ(text.substr(line + 1), std::string(static_cast<const char*>(chunk), static_cast<std::size_t>(size)));
    vst.unload();
}

TEST_F(ClapState, RoundTripsByteByByteIntoAFreshInstance) {
    set_value(param_id("Op. 1 volume"), 0.3);
    set_value(param_id("LFO 1 shape"), 3.0);
    const std::vector<char> saved = host_.save_state(1); // one byte per write
    ASSERT_FALSE(saved.empty());
    // Rendered after saving, so the saved bytes hold the settings as they were before any note was
    // played.
    const std::vector<float> played = render_chord(host_);

    ClapTestHost fresh;
    ASSERT_TRUE(fresh.load(built_clap_path()));
    ASSERT_TRUE(fresh.create("com.trelvane.quenmira"));
    ASSERT_TRUE(fresh.load_state(saved, 1)); // one byte per read
    // Pieces of 7 bytes must give the same state as pieces of 1: how the stream splits the data
    // may not show in it.
    EXPECT_EQ(fresh.save_state(7), saved);
    // Equal bytes alone would not show that the loaded values reach the sound, so both instances
    // also play the same seeded chord.
    EXPECT_EQ(render_chord(fresh), played);
}

// Loudest sample of a second of key 60 on MIDI channel `channel` (0-15), and
// the number of upward zero crossings in it (its pitch).
std::pair<float, int> play_key(ClapTestHost& host, std::int16_t key, std::int16_t channel) {
    EXPECT_TRUE(host.activate(48000, 1, 512));
    TimedEvents events;
    events.add(0, clap_note(CLAP_EVENT_NOTE_ON, 0, key, 0.8, -1, channel));
    const std::vector<float> left = render_clap(host, 48000, 512, events).left;
    host.deactivate();
    float loudest = 0.0f;
    int crossings = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        loudest = std::max(loudest, std::fabs(left[i]));
        // Counts a step from below zero to zero or above, so -0.1, 0, 0.2 counts once. The first
        // sample has no predecessor. Over one second, a tone that crosses once per period gives
        // about its frequency in hertz.
        crossings += i > 0 && left[i - 1] < 0.0f && left[i] >= 0.0f ? 1 : 0;
    }
    return {loudest, crossings};
}

// The instance's settings travel in the bank chunk: a channel set in the VST 2.4
// build, and a key retuned by a MIDI Tuning Standard message through CLAP.
TEST_F(ClapState, CarriesTheInstanceSettings) {
    TestHost vst;
    ASSERT_TRUE(vst.load(built_plugin_path())) << vst.error();
    vst.dispatch(vst2::effOpen);
    // This tag counts channels from 1, while CLAP events count from 0: channel 5 here is channel 4
    // in the play_key calls below.
    ASSERT_EQ(vst.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraMidiChannelTag, 5), 1);
    void* chunk = nullptr;
    const auto size = vst.dispatch(vst2::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 0);
    // Copied before unload, because chunk points to memory the plug-in owns.
    const std::string bank(static_cast<const char*>(chunk), static_cast<std::size_t>(size));
    vst.unload();
    ASSERT_NE(bank.find("\"midi_channel\""), std::string::npos);
    // The VST bank has no first line, so one is written here to make it a CLAP state.
    const std::string text = "QuenmiraClapState 1 program=0\n" + bank;
    ASSERT_TRUE(host_.load_state({text.begin(), text.end()}));
    EXPECT_LT(play_key(host_, 60, 0).first, 1e-6f) << "channel 1 is not heard";
    // Measured before the retuning, as the reference for the octave check at the end.
    const int equal_tempered = play_key(host_, 60, 4).second;
    EXPECT_GT(play_key(host_, 60, 4).first, 0.05f) << "channel 5 is";

    // Key 60 retuned an octave up (to key 72's pitch), real time, all devices.
    const std::vector<std::uint8_t> retune{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 72, 0x00, 0x00, 0xF7};
    ASSERT_TRUE(host_.activate(48000, 1, 512));
    // The event only points to the bytes of retune, so that vector has to live until process
    // returns.
    const clap_event_midi_sysex sysex = clap_sysex(0, retune);
    ClapEventList events;
    events.add(sysex.header);
    // The message acts when a block is processed, so one block is run, with no note, before the
    // state is saved.
    host_.process(512, events);
    host_.deactivate();
    const std::vector<char> saved = host_.save_state();
    ASSERT_NE(std::string(saved.begin(), saved.end()).find("\"tuning\""), std::string::npos);

    ClapTestHost fresh;
    ASSERT_TRUE(fresh.load(built_clap_path()));
    ASSERT_TRUE(fresh.create("com.trelvane.quenmira"));
    ASSERT_TRUE(fresh.load_state(saved));
    EXPECT_EQ(fresh.save_state(), saved);
    EXPECT_LT(play_key(fresh, 60, 0).first, 1e-6f) << "the channel came along";
    const int retuned = play_key(fresh, 60, 4).second;
    // An octave doubles the frequency. Counting over a fixed second can be off by one at its ends,
    // and doubling the reference doubles its error, hence a tolerance of 2.
    EXPECT_NEAR(retuned, 2 * equal_tempered, 2) << "the tuning came along: an octave up";
}

// A tuning message that is refused is written to the host's log from the main
// thread, which the plug-in asks for; the audio thread only notes it.
TEST_F(ClapState, ARefusedTuningMessageReachesTheHostsLogWithoutASave) {
    // The message announces one key change but stops after the key and its new semitone: the two
    // fraction bytes and the closing 0xF7 are absent. It is 9 bytes long, the number the log text
    // must name.
    const std::vector<std::uint8_t> cut{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 64, 64};
    ASSERT_TRUE(host_.activate(48000, 1, 512));
    const clap_event_midi_sysex sysex = clap_sysex(0, cut);
    ClapEventList events;
    events.add(sysex.header);
    // The counter may already be above zero from earlier calls, so the checks compare with this
    // value.
    const int requests = host_.callback_requests();
    host_.process(512, events);
    // A second block with no events, before the host has answered: the request still pending must
    // not be repeated.
    host_.process(512);
    EXPECT_EQ(host_.callback_requests(), requests + 1) << "once for the note";
    // Counted after both blocks, so a line written during process would already be included and
    // the check for one more after the callback would fail.
    const std::size_t logged = host_.log_messages().size();
    host_.run_main_thread_callback();
    const std::vector<std::string> messages = host_.log_messages();
    ASSERT_EQ(messages.size(), logged + 1);
    EXPECT_NE(messages.back().find("tuning message (08 02) refused: it ends at byte 9"), std::string::npos)
        << messages.back();
    // Once the message is written the note is used up, so a further block must not ask again.
    host_.process(512);
    EXPECT_EQ(host_.callback_requests(), requests + 1) << "nothing new to write";
    host_.deactivate();
}

TEST_F(ClapState, ABrokenStateChangesNothingAndSaysWhy) {
    // A value set here makes a partial load, or a fall back to the defaults, visible as a
    // difference from good.
    set_value(param_id("Op. 1 volume"), 0.3);
    const std::vector<char> good = host_.save_state();
    const std::string text(good.begin(), good.end());
    const auto bytes = [](std::string_view s) { return std::vector<char>(s.begin(), s.end()); };
    const std::string bank = text.substr(text.find('\n') + 1);
    // The entries with a wrong first line carry the complete, valid bank behind it, so only that
    // line can be the reason for the refusal. Programs run from 0 to 127, which makes 128 and -1
    // the nearest wrong ones.
    const std::vector<std::vector<char>> broken{
        {},
        bytes("garbage"),
        bytes(text.substr(0, text.size() / 2)),               // cut short
        bytes(text.substr(0, text.find('\n'))),               // the first line only, no bank
        bytes("QuenmiraClapState 2 program=0\n" + bank),      // a later format
        bytes("QuenmiraClapState 1 program=128\n" + bank),    // no such program
        bytes("QuenmiraClapState 1 program=-1\n" + bank),
        bytes("QuenmiraClapState 1 program=3 extra\n" + bank),
        bytes(bank),                                          // a bare bank chunk
    };
    std::size_t logged = host_.log_messages().size();
    for (const std::vector<char>& state : broken) {
        // At most 40 bytes go into the failure text, and the minimum keeps the range valid for the
        // empty state.
        const std::string shown(state.begin(), state.begin() + std::min<std::size_t>(state.size(), 40));
        EXPECT_FALSE(host_.load_state(state)) << shown;
        EXPECT_EQ(host_.save_state(), good) << shown;
        const std::vector<std::string> messages = host_.log_messages();
        // Exactly one line for each refused state. The count is taken after save_state, so saving
        // may not log anything either.
        ASSERT_EQ(messages.size(), logged + 1) << shown;
        EXPECT_NE(messages.back().find("CLAP state not loaded"), std::string::npos) << messages.back();
        logged = messages.size();
    }
}

TEST_F(ClapState, StreamsThatFailAreRefused) {
    const std::vector<char> good = host_.save_state();
    // A read of -1 reports an error, unlike 0, which means the end of the data.
    clap_istream failing{nullptr, [](const clap_istream*, void*, std::uint64_t) -> std::int64_t { return -1; }};
    clap_ostream full{nullptr, [](const clap_ostream*, const void*, std::uint64_t) -> std::int64_t { return 0; }};
    clap_ostream broken{nullptr, [](const clap_ostream*, const void*, std::uint64_t) -> std::int64_t { return -1; }};
    const auto* state = host_.extension<clap_plugin_state>(CLAP_EXT_STATE);
    EXPECT_FALSE(state->load(&host_.plugin(), &failing));
    EXPECT_FALSE(state->save(&host_.plugin(), &full)) << "a stream that takes nothing must not be spun on";
    EXPECT_FALSE(state->save(&host_.plugin(), &broken));
    EXPECT_FALSE(state->load(&host_.plugin(), nullptr));
    // None of the refused calls, loads or saves, may have altered the instance.
    EXPECT_EQ(host_.save_state(), good);
}

} // namespace
} // namespace quenmira::test
