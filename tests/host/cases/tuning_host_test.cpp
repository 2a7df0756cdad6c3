// Tunings through the loaded plug-in, measured as a tuner would, from the zero
// crossings of one sine operator held 1 s on every key from 24 to 108: Scala
// scales and keyboard mappings give the frequencies the formats define, MIDI
// Tuning Standard messages sent as VstMidiSysexEvents retune the keys they name,
// and the bank chunk carries the tuning from one instance to the next.
#include "host/cases/plugin_fixture.hpp"
#include "host/cases/zero_crossings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace quenmira::test;
using vst2::intptr;

namespace {

// Samples per second. As hold() renders this many frames by default, it also sets the length of a
// measured note to one second.
constexpr double rate = 44100.0;
constexpr int first_key = 24, last_key = 108;
// Key 60 in equal temperament, 440 * 2^(-9/12) Hz. The cases without a mapping count their scale
// degrees from this pitch.
constexpr double scala_middle_c = 261.6255653;

const std::string tunings = std::string(QUENMIRA_SOURCE_DIR) + "/data/tunings/";

// Signed distance, 1200 to the octave. A silent key measures 0 Hz and gives minus infinity, which
// fails any EXPECT_NEAR; `expected` must not be 0.
double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

// The ratio of scale degree d in a scale of `ratios` (degrees 1 ... N, N the period).
double degree_ratio(const std::vector<double>& ratios, int degree) {
    const int n = static_cast<int>(ratios.size());
    // Rounds towards minus infinity, where plain integer division would round towards zero. With n
    // = 12, degree -1 gives repeat -1 and within 11, so just_major yields 15/8 / 2 = 15/16 for the
    // key below the tonic.
    const int repeat = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    const int within = degree - repeat * n;
    // Degree 0 is the 1/1 that the lists leave out, so list entry 0 is degree 1. The last entry is
    // the period, which need not be an octave.
    return std::pow(ratios.back(), repeat) * (within == 0 ? 1.0 : ratios[within - 1]);
}

const std::vector<double> just_major{16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32,
                                     3.0 / 2,   8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8, 2.0};
// Thirteen degrees with a period of 3, not 2: key 73 sounds at three times the frequency of key
// 60.
const std::vector<double> bohlen_pierce{27.0 / 25, 25.0 / 21, 9.0 / 7,  7.0 / 5,   75.0 / 49, 5.0 / 3, 9.0 / 5,
                                        49.0 / 25, 15.0 / 7,  7.0 / 3, 63.0 / 25, 25.0 / 9,  3.0};
const std::vector<double> just_diatonic{9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8, 2.0};

std::vector<double> nineteen_edo() {
    std::vector<double> ratios; // as the file writes them: cents to five places
    // Degree 1 is 1200 / 19 = 63.157894... cents and becomes 63.15789. The period is appended as
    // an exact 2 and is not rounded.
    for (int i = 1; i <= 18; ++i)
        ratios.push_back(std::exp2(std::round(1200.0 * i / 19 * 1e5) / 1e5 / 1200.0));
    ratios.push_back(2.0);
    return ratios;
}

class TuningHost : public LoadedPlugin {
protected:
    intptr load_tuning(const std::string& scale, const std::string& keymap, std::string* reason = nullptr) {
        return load_tuning(host_, scale, keymap, reason);
    }
    intptr load_tuning(TestHost& host, const std::string& scale, const std::string& keymap,
                       std::string* reason = nullptr) {
        // Named locals, because `files` holds bare pointers into these strings that must stay
        // valid until dispatch() has returned.
        const std::string scale_path = tunings + scale, keymap_path = tunings + keymap;
        // An empty name becomes a null pointer, meaning no such file. Two empty names bring equal
        // temperament back.
        vst2::QuenmiraTuningFiles files{scale.empty() ? nullptr : scale_path.c_str(),
                                        keymap.empty() ? nullptr : keymap_path.c_str(), {}};
        // The tests read 1 as loaded and 0 as refused; the plug-in leaves its explanation in
        // files.reason.
        const intptr answer = host.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraTuningTag, 0, &files);
        if (reason != nullptr)
            *reason = files.reason;
        return answer;
    }
    // Key `key` held 1 s; all sound off then cuts it within a chunk.
    std::vector<float> hold(TestHost& host, int key, int frames = static_cast<int>(rate)) {
        host.send_midi({{0x90, static_cast<std::uint8_t>(key), 127, 0}});
        std::vector<float> note = render_left(host, frames, 512);
        host.send_midi({{0x80, static_cast<std::uint8_t>(key), 0, 0}, {0xB0, 120, 0, 0}});
        // These frames are thrown away. They let the note-off and controller 120 take effect here,
        // so the next key's recording does not start with this one's tail, which would also spoil
        // the check for exact silence.
        render_left(host, 64, 64);
        return note;
    }
    // Frequencies of keys 24-108 (0 for a silent key).
    std::vector<double> measure_keys(TestHost& host) {
        std::vector<double> frequencies;
        // Entry i belongs to key first_key + i. A silent key still adds its 0, otherwise every
        // later key would shift by one.
        for (int key = first_key; key <= last_key; ++key) {
            const std::vector<float> note = hold(host, key);
            const bool silent = std::all_of(note.begin(), note.end(), [](float s) { return s == 0.0f; });
            frequencies.push_back(silent ? 0.0 : frequency_of(note, rate));
        }
        return frequencies;
    }
    std::string bank_chunk(TestHost& host) {
        void* data = nullptr;
        // Index 0 asks for the whole bank, index 1 for the current program. The plug-in answers
        // with a pointer to its own memory and the size, so the bytes are copied at once and
        // survive later calls.
        const intptr size = host.dispatch(vst2::effGetChunk, 0, 0, &data);
        return size > 0 ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
    }
    intptr load_bank(TestHost& host, const std::string& chunk) {
        return host.dispatch(vst2::effSetChunk, 0, static_cast<intptr>(chunk.size()), const_cast<char*>(chunk.data()));
    }
    double key_frequency(TestHost& host, int key) { return frequency_of(hold(host, key), rate); }
    void load_other() {
        ASSERT_TRUE(other_.load(built_plugin_path())) << other_.error();
        ASSERT_NE(other_.effect(), nullptr);
        other_.dispatch(vst2::effOpen);
    }
    // A second instance, empty until a test calls load_other(), which also sends the effOpen it
    // needs before other calls.
    TestHost other_;
};

// xx yy zz of a pitch given as a key number with a fraction.
void append_pitch(std::vector<std::uint8_t>& bytes, double pitch) {
    // A whole key number, then a 14-bit fraction of a semitone split into two 7-bit halves. 69.5
    // gives key 69 and 8192, sent as 45 40 00; the quarter steps used in these tests are exact in
    // this form.
    const auto key = static_cast<std::uint8_t>(std::floor(pitch));
    const auto fraction = static_cast<int>(std::lround((pitch - key) * 16384.0));
    bytes.insert(bytes.end(), {key, static_cast<std::uint8_t>(fraction >> 7), static_cast<std::uint8_t>(fraction & 0x7F)});
}

double pitch_hz(double pitch) { return 440.0 * std::exp2((pitch - 69.0) / 12.0); }

} // namespace

// Two fresh instances played alike, so that their phases run alike and the tuner
// reads both the same way.
TEST_F(TuningHost, TwelveToneEqualAsAScalaFileGivesTodaysFrequencies) {
    load_other();
    // Only other_ gets the file; host_ keeps the tuning it starts with.
    ASSERT_EQ(load_tuning(other_, "12-tet.scl", ""), 1);
    const std::vector<double> today = measure_keys(host_);
    const std::vector<double> scaled = measure_keys(other_);
    for (int key = first_key; key <= last_key; ++key) {
        const std::size_t i = static_cast<std::size_t>(key - first_key);
        // Ties the reading to the definition. Without it, two instances that were wrong in the
        // same way would pass the comparison below.
        EXPECT_NEAR(cents(today[i], 440.0 * std::exp2((key - 69) / 12.0)), 0.0, 0.01) << "the tuner reads " << key;
        EXPECT_NEAR(cents(scaled[i], today[i]), 0.0, 1e-6) << key;
    }
}

TEST_F(TuningHost, ScalesAndMappingsGiveTheFrequenciesTheFormatsDefine) {
    struct Case {
        std::string scale, keymap;
        std::function<double(int key)> expected; // Hz; 0 for a silent key
    };
    // Must outlive `cases`, whose first lambda holds it by reference. The other scales are at
    // namespace scope and need no capture.
    const std::vector<double> edo19 = nineteen_edo();
    // With a reference key the scale is anchored there, not at middle C: in the middle-d case
    // degree 7 is 3/2, so key 62 comes to 440 / 1.5 = 293.33 Hz.
    const std::vector<Case> cases{
        {"19-edo.scl", "", [&](int key) { return scala_middle_c * degree_ratio(edo19, key - 60); }},
        {"just-major.scl", "", [](int key) { return scala_middle_c * degree_ratio(just_major, key - 60); }},
        {"bohlen-pierce.scl", "", [](int key) { return scala_middle_c * degree_ratio(bohlen_pierce, key - 60); }},
        // Middle key 62, reference key 69 (seven degrees up) at 440 Hz.
        {"just-major.scl", "middle-d-a440.kbm",
         [](int key) { return 440.0 * degree_ratio(just_major, key - 62) / degree_ratio(just_major, 7); }},
        // Seven degrees on the white keys from C, A at 440 Hz; the black keys x.
        {"just-diatonic.scl", "white-keys.kbm",
         [](int key) {
             constexpr int degree_of[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
             // Adding 120 keeps the dividend positive for keys below 60, and the 10 octaves are
             // taken off again: key 24 gives 84 / 12 - 10 = -3 with remainder 0.
             const int octave = (key - 60 + 120) / 12 - 10, within = (key - 60 + 120) % 12;
             if (degree_of[within] < 0)
                 return 0.0;
             // Key 69 is degree 5, so the ratios cancel to 440 Hz. Key 60 is degree 0 and gives
             // 440 / (5/3) = 264 Hz, not the usual middle C.
             return 440.0 * degree_ratio(just_diatonic, degree_of[within] + 7 * octave) /
                    degree_ratio(just_diatonic, 5);
         }},
    };
    // All cases run on the same instance, so each load must fully replace the scale and the
    // mapping of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale + " " + c.keymap);
        std::string reason;
        ASSERT_EQ(load_tuning(c.scale, c.keymap, &reason), 1) << reason;
        const std::vector<double> measured = measure_keys(host_);
        double worst = 0.0;
        for (int key = first_key; key <= last_key; ++key) {
            const double expected = c.expected(key);
            const double got = measured[static_cast<std::size_t>(key - first_key)];
            // Unmapped keys are compared as plain zeros, since cents() would divide by the
            // expected 0.
            if (expected == 0.0) {
                EXPECT_EQ(got, 0.0) << "key " << key << " is unmapped and silent";
            } else {
                EXPECT_NEAR(cents(got, expected), 0.0, 0.01) << "key " << key << ": " << got << " Hz";
                worst = std::max(worst, std::abs(cents(got, expected)));
            }
        }
        std::printf("%s %s: keys %d-%d within %.2g cent\n", c.scale.c_str(), c.keymap.c_str(), first_key, last_key,
                    worst);
    }
    // Back to equal temperament.
    ASSERT_EQ(load_tuning("", ""), 1);
    // Key 61 is one the last mapping left silent, so hearing it at its usual pitch shows that the
    // mapping is gone as well as the scale.
    EXPECT_NEAR(cents(key_frequency(host_, 61), pitch_hz(61)), 0.0, 0.01);
}

TEST_F(TuningHost, AFileThatDoesNotLoadIsRefusedWithItsReasonAndChangesNothing) {
    ASSERT_EQ(load_tuning("just-major.scl", ""), 1);
    std::string reason;
    EXPECT_EQ(load_tuning("white-keys.kbm", "", &reason), 0) << "a mapping is no scale";
    EXPECT_NE(reason.find("white-keys.kbm: scale: line"), std::string::npos) << reason;
    EXPECT_NE(reason.find("the number of pitches is 0"), std::string::npos) << reason;
    EXPECT_EQ(load_tuning("no-such.scl", "", &reason), 0);
    EXPECT_EQ(reason, "no-such.scl: the file cannot be opened (it does not exist)");
    // Key 64 is degree 4, 5/4 above middle C or 327.03 Hz. Equal temperament would put it almost
    // 14 cents higher, far outside the tolerance.
    EXPECT_NEAR(cents(key_frequency(host_, 64), scala_middle_c * 5.0 / 4.0), 0.0, 0.01) << "the scale still plays";
}

TEST_F(TuningHost, ABulkDumpAndASingleNoteChangeRetuneTheKeysTheyName) {
    // The layout is 6 header bytes, 16 of name, 128 * 3 of pitches, a checksum and F7: 408 bytes,
    // the length the log line below quotes.
    std::vector<std::uint8_t> dump{0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00};
    // Padded to exactly 16 characters, because the pitches are found by position and a shorter
    // name would shift them all.
    const std::string name = "Quarter up      ";
    dump.insert(dump.end(), name.begin(), name.end());
    // The entries carry no key number; their order alone assigns them. A key to be left alone
    // therefore still needs its three bytes.
    for (int key = 0; key < 128; ++key) {
        if (key == 62)
            dump.insert(dump.end(), {0x7F, 0x7F, 0x7F}); // no change
        else
            append_pitch(dump, key + 0.25);
    }
    std::uint8_t sum = 0;
    // The checksum is the XOR of everything after F0 up to the last pitch byte, so the loop starts
    // at 1 and runs before the sum itself is appended.
    for (std::size_t i = 1; i < dump.size(); ++i)
        sum ^= dump[i];
    dump.insert(dump.end(), {static_cast<std::uint8_t>(sum & 0x7F), 0xF7});
    host_.send_sysex(dump);
    EXPECT_NEAR(cents(key_frequency(host_, 60), pitch_hz(60.25)), 0.0, 0.01);
    EXPECT_NEAR(cents(key_frequency(host_, 62), pitch_hz(62)), 0.0, 0.01) << "7F 7F 7F left it";

    // A real-time change while key 69 sounds: the note itself moves.
    host_.send_midi({{0x90, 69, 127, 0}});
    const std::vector<float> before = render_left(host_, 22050, 512);
    // Single note change: tuning program 0, one entry, key 69. The device byte is 00 here, while
    // the other messages address all devices with 7F.
    std::vector<std::uint8_t> change{0xF0, 0x7F, 0x00, 0x08, 0x02, 0x00, 0x01, 69};
    append_pitch(change, 69.5);
    change.push_back(0xF7);
    host_.send_sysex(change);
    // Dropped, so that the moment of the change stays out of `after`. No new note-on is sent:
    // `after` records the same held note.
    render_left(host_, 512, 512);
    const std::vector<float> after = render_left(host_, 44100, 512);
    host_.send_midi({{0x80, 69, 0, 0}, {0xB0, 120, 0, 0}});
    render_left(host_, 64, 64);
    EXPECT_NEAR(cents(frequency_of(before, rate), pitch_hz(69.25)), 0.0, 0.01);
    EXPECT_NEAR(cents(frequency_of(after, rate), pitch_hz(69.5)), 0.0, 0.01);

    // A dump cut short changes nothing, and the log says why.
    std::vector<std::uint8_t> cut(dump.begin(), dump.begin() + 100);
    host_.send_sysex(cut);
    EXPECT_NEAR(cents(key_frequency(host_, 60), pitch_hz(60.25)), 0.0, 0.01);
    bank_chunk(host_); // a UI-thread call: the plug-in logs what the audio thread noted
    EXPECT_NE(log_text().find("tuning message (08 01) refused: it ends at byte 100, its layout needs 408 bytes"),
              std::string::npos)
        << log_text();
}

TEST_F(TuningHost, TheBankChunkKeepsTheTuningAndAProgramChunkCarriesNone) {
    const std::string fresh = bank_chunk(host_);
    // Taken before any scale is loaded, for comparison afterwards. It asks with index 1, which
    // bank_chunk() does not do.
    const std::string program_before = [&] {
        void* data = nullptr;
        const intptr size = host_.dispatch(vst2::effGetChunk, 1, 0, &data);
        return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }();
    ASSERT_EQ(load_tuning("bohlen-pierce.scl", ""), 1);
    const std::string scale_bank = bank_chunk(host_);
    EXPECT_NE(scale_bank.find("\"tuning\": {\n      \"scl\": \"! bohlen-pierce.scl\\n"), std::string::npos)
        << "the scale's text, not its path";
    void* data = nullptr;
    const intptr size = host_.dispatch(vst2::effGetChunk, 1, 0, &data);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), program_before);

    load_other();
    ASSERT_EQ(load_bank(other_, scale_bank), 1);
    EXPECT_NEAR(cents(key_frequency(other_, 61), scala_middle_c * 27.0 / 25.0), 0.0, 0.01);
    // Saving again must give the same bytes, so nothing of the tuning is lost or rewritten on the
    // way through.
    EXPECT_EQ(bank_chunk(other_), scale_bank);

    // After MIDI retuned a key, the bank holds the 128 frequencies and plays them.
    std::vector<std::uint8_t> change{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 61};
    append_pitch(change, 61.75);
    change.push_back(0xF7);
    other_.send_sysex(change);
    // Gives the plug-in a block of audio in which to take the message before the bank is read.
    render_left(other_, 512, 512);
    const std::string keys_bank = bank_chunk(other_);
    EXPECT_NE(keys_bank.find("\"keys\": ["), std::string::npos);
    // One changed key means the scale's text no longer describes the tuning, so the frequencies
    // replace it.
    EXPECT_EQ(keys_bank.find("\"scl\""), std::string::npos);
    ASSERT_EQ(load_bank(host_, keys_bank), 1);
    EXPECT_NEAR(cents(key_frequency(host_, 61), pitch_hz(61.75)), 0.0, 0.01);
    EXPECT_NEAR(cents(key_frequency(host_, 62), scala_middle_c * 25.0 / 21.0), 0.0, 0.01) << "the scale's other keys";

    // A bank saved without a tuning plays equal temperament.
    ASSERT_EQ(load_bank(host_, fresh), 1);
    // The loaded bank must reset the tuning, not merely leave it out: key 61 was at 61.75 until
    // now.
    EXPECT_NEAR(cents(key_frequency(host_, 61), pitch_hz(61)), 0.0, 0.01);
    EXPECT_EQ(bank_chunk(host_), fresh);
}
