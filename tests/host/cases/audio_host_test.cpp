// Sound through the loaded plug-in: a note of the first built-in preset, the
// sample rate the host sets, and block sizes that are not multiples of 16.
#include "host/cases/plugin_fixture.hpp"
#include "host/cases/zero_crossings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>

using namespace quenmira::test;

namespace {

// What one pass over a signal yields. Over exactly one second, the number of rising crossings is
// the frequency in Hz. Without samples the defaults stay.
struct Measure {
    double peak = 0.0;
    int rising_zero_crossings = 0;
    bool finite = true;
};

Measure measure(const std::vector<float>& samples) {
    Measure m;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        m.finite = m.finite && std::isfinite(samples[i]);
        m.peak = std::max(m.peak, std::fabs(static_cast<double>(samples[i])));
        // Zero counts as positive, so a signal that goes -0.1, 0, 0.1 crosses once and not twice.
        // The first sample has no predecessor and can't count.
        if (i > 0 && samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            ++m.rising_zero_crossings;
    }
    return m;
}

using HostAudio = LoadedPlugin;

// The seed travels as the call's value and the tag as its index. A result of 1 means that the call
// was taken; the tag can be replaced to try calls that must be turned down.
vst2::intptr set_noise_seed(TestHost& host, std::uint64_t seed, vst2::int32 tag = vst2::kQuenmiraNoiseSeedTag) {
    return host.dispatch(vst2::effVendorSpecific, tag, static_cast<vst2::intptr>(seed));
}

// A chord on a patch whose operator 1 plays noise, set as a host sets it.
std::vector<float> noise_chord(TestHost& host) {
    vst2::int32 wave = 0;
    // The parameter is looked up by its displayed name, so the helper does not depend on its
    // number. Without a match, wave ends at numParams, one past the last parameter.
    while (wave < host.effect()->numParams && host.text(vst2::effGetParamName, wave, 32) != "Op. 1 wave")
        ++wave;
    char noise[] = "noise";
    EXPECT_EQ(host.dispatch(vst2::effString2Parameter, wave, 0, noise), 1);
    host.send_midi({{0x90, 60, 127, 0}, {0x90, 67, 100, 0}});
    // Each caller gets the same length and block size, so two results can be compared sample by
    // sample.
    return render_left(host, 4096, 512);
}

} // namespace

TEST_F(HostAudio, AnA4PlaysAt440HzWithTheVoiceGain) {
    host_.send_midi({{0x90, 69, 127, 0}});
    render_left(host_, 4410, 512); // past the 4 ms attack and decay
    // Exactly one second, so the crossings can be read as Hz. One more or less is allowed, since
    // the stretch can begin at any point of a cycle.
    const Measure m = measure(render_left(host_, 44100, 512));
    EXPECT_NEAR(m.rising_zero_crossings, 440, 1);
    // One sine operator at full volume, centre pan: 0.1 voice gain x 0.7071 pan gain.
    EXPECT_NEAR(m.peak, 0.1 * 0.7071067811865476, 1e-4);
}

TEST_F(HostAudio, SilentWithoutNotesAndSilentAgainAfterTheRelease) {
    const Measure before = measure(render_left(host_, 4096, 512));
    // The comparison is with exactly zero, so even a very faint remainder would fail.
    EXPECT_EQ(before.peak, 0.0);
    host_.send_midi({{0x90, 60, 100, 0}});
    render_left(host_, 2048, 512);
    host_.send_midi({{0x80, 60, 0, 0}});
    render_left(host_, 44100, 512); // the default release is 0.25 s
    EXPECT_EQ(measure(render_left(host_, 4096, 512)).peak, 0.0);
}

TEST_F(HostAudio, ARateOfZeroIsIgnoredAndTheLastValidRateStays) {
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 0.0f);
    // NaN compares false with every number, so a check such as "rate <= 0" alone would let it
    // through.
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN());
    host_.send_midi({{0x90, 69, 127, 0}});
    render_left(host_, 4800, 512);
    // If one of the two bad rates had replaced 48000, these 48000 frames would no longer hold 440
    // cycles.
    const Measure m = measure(render_left(host_, 48000, 512));
    EXPECT_TRUE(m.finite);
    EXPECT_NEAR(m.rising_zero_crossings, 440, 1) << "one second at 48 kHz holds 440 cycles";
}

TEST_F(HostAudio, ATinyRateFromAFaultyHostIsIgnoredAndTheInstanceStaysWhole) {
    // The integer 44100 read as a float's bits: 6.18e-41 Hz, for one block.
    std::int32_t bits = 44100;
    float tiny = 0.0f;
    // Copies the bits unchanged, whereas a conversion would give 44100.0.
    std::memcpy(&tiny, &bits, sizeof tiny);
    host_.send_midi({{0x90, 69, 127, 0}});
    render_left(host_, 4410, 512);
    // The bad rate arrives twice: first while the note sounds, with a block rendered under it, and
    // then as the last rate set before the tuning is measured. The second time also lets the log
    // check see whether the message is repeated.
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, tiny);
    render_left(host_, 512, 512);
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, tiny);

    EXPECT_NEAR(measure(render_left(host_, 44100, 512)).rising_zero_crossings, 440, 1) << "still in tune";
    host_.send_midi({{0x80, 69, 0, 0}});
    render_left(host_, 44100, 512); // the default release is 0.25 s
    EXPECT_EQ(measure(render_left(host_, 4096, 512)).peak, 0.0) << "the released voice falls silent";

    const std::string log = log_text();
    const std::size_t first = log.find("ignored sample rate 6.1797");
    ASSERT_NE(first, std::string::npos) << log;
    // The search starts at the first message, so the accepted range and the rate in use have to
    // come after it in the log. The next search starts one character later and must find no second
    // message.
    EXPECT_NE(log.find("(accepted: 1000 to 1536000 Hz), playing at 44100 Hz", first), std::string::npos) << log;
    EXPECT_EQ(log.find("ignored sample rate", first + 1), std::string::npos) << "logged once: " << log;
}

TEST_F(HostAudio, OddBlockSizesWriteEverySampleOfTheSameStream) {
    TestHost reference;
    ASSERT_TRUE(reference.load(built_plugin_path()));
    for (TestHost* host : {&host_, &reference}) {
        host->dispatch(vst2::effSetProgram, 0, 0);
        host->send_midi({{0x90, 64, 110, 0}});
    }
    // The noise seed differs per instance, but the first preset plays only sines.
    const std::vector<float> sixteen = render_left(reference, 3000, 16);
    // 3000 is a multiple of neither 16 nor 7, and blocks of 7 keep ending inside a chunk of 16.
    const std::vector<float> odd = render_left(host_, 3000, 7);
    ASSERT_EQ(odd.size(), sixteen.size());
    // Compared without a tolerance: where the blocks end must not change a single sample.
    for (std::size_t i = 0; i < odd.size(); ++i)
        ASSERT_EQ(odd[i], sixteen[i]) << "sample " << i;
    // Two silent streams would be equal as well, so the signal must also be audible.
    EXPECT_GT(measure(odd).peak, 0.01);
}

// Quenmira's vendor call sets the noise seed, whenever it comes before the first
// block; all 64 bits count. Other vendors' calls are not answered.
TEST_F(HostAudio, TheNoiseSeedCallMakesTheNoiseReproducible) {
    constexpr std::uint64_t seed = 0x123456789ABCDEF0;
    TestHost early;
    ASSERT_TRUE(early.load(built_plugin_path()));
    // This instance gets its seed even before it is opened. The fixture's instance below gets it
    // later, and both have to produce the same noise.
    EXPECT_EQ(set_noise_seed(early, seed), 1);
    early.dispatch(vst2::effOpen);
    const std::vector<float> reference = noise_chord(early);
    EXPECT_GT(measure(reference).peak, 0.01);

    // A different seed goes first, so the match below shows that the last call before the first
    // block decides, and that setting the rate and switching on in between do no harm.
    EXPECT_EQ(set_noise_seed(host_, seed + 1), 1);
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host_.dispatch(vst2::effMainsChanged, 0, 1);
    EXPECT_EQ(set_noise_seed(host_, seed), 1);
    EXPECT_EQ(noise_chord(host_), reference);

    TestHost high_bits, unseeded;
    for (TestHost* host : {&high_bits, &unseeded}) {
        ASSERT_TRUE(host->load(built_plugin_path()));
        host->dispatch(vst2::effOpen);
    }
    // Only bit 60 differs. If the seed were cut to its lower 32 bits, this instance would play the
    // same noise as the reference.
    EXPECT_EQ(set_noise_seed(high_bits, seed ^ (std::uint64_t{1} << 60)), 1);
    EXPECT_NE(noise_chord(high_bits), reference);
    EXPECT_NE(noise_chord(unseeded), reference);

    for (const vst2::int32 tag : {0, 1, vst2::kQuenmiraNoiseSeedTag + 1, 0x64536D51 /* the tag's bytes reversed */})
        EXPECT_EQ(set_noise_seed(host_, seed, tag), 0) << tag;
}

TEST_F(HostAudio, ANoteSentAtDeltaFrames300StartsWithin15FramesOfFrame300) {
    // One block goes by first, so 300 has to be counted from the start of the block that follows
    // and not from the start of the stream.
    host_.process(1024);
    host_.send_midi({{0x90, 69, 127, 300}});
    const std::vector<float> left = host_.process(1024).left;
    const auto first = std::find_if(left.begin(), left.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, left.end());
    // The attack rises from 0 at the first frame of its chunk, which lies at most 15
    // frames after 300; the first register above the silence threshold follows.
    const auto frame = first - left.begin();
    EXPECT_GT(frame, 300);
    // The latest start of a chunk is 315, and two more frames are allowed for the first sample
    // that is not zero, so 317 is the last one accepted.
    EXPECT_LE(frame, 300 + 15 + 2);
}

TEST_F(HostAudio, ANoteOnOfVelocityZeroEndsTheNoteAsANoteOffDoes) {
    host_.send_midi({{0x90, 60, 100, 0}});
    // Shows that the note sounds, without which the silence at the end would prove nothing.
    EXPECT_GT(measure(render_left(host_, 2048, 512)).peak, 0.01);
    host_.send_midi({{0x90, 60, 0, 100}});
    render_left(host_, 44100, 512); // the default release is 0.25 s
    EXPECT_EQ(measure(render_left(host_, 4096, 512)).peak, 0.0);
}

TEST_F(HostAudio, PitchBendReachesTwoSemitonesEitherWay) {
    host_.send_midi({{0x90, 69, 127, 0}});
    render_left(host_, 4096, 512);
    const double unbent = frequency_of(render_left(host_, 4 * 44100, 512));
    EXPECT_NEAR(unbent, 440.0, 1e-6);
    // The two data bytes form a 14-bit number, the second one being the upper half: 0x7F 0x7F is
    // 16383, 0x00 0x40 is the centre, 8192. The top lies only 8191 above the centre, the bottom
    // 8192 below it. Dividing by 8192 both ways would give 199.976 cents at the top, outside the
    // tolerance of 0.001.
    for (const auto& [lsb, msb, semitones] : {std::tuple{0x7F, 0x7F, 2.0}, {0x00, 0x00, -2.0}, {0x00, 0x40, 0.0}}) {
        host_.send_midi({{0xE0, static_cast<std::uint8_t>(lsb), static_cast<std::uint8_t>(msb), 0}});
        // One block passes before the measurement, so that it sees only the new pitch.
        render_left(host_, 512, 512);
        const double bent = frequency_of(render_left(host_, 4 * 44100, 512));
        // The ratio is turned into cents, 1200 to the octave and 100 to the semitone.
        EXPECT_NEAR(1200.0 * std::log2(bent / unbent), 100.0 * semitones, 1e-3);
    }
}

TEST_F(HostAudio, ThePedalHoldsAndAllNotesOffOrAllSoundOffClearIt) {
    // Controller 64 is the sustain pedal. It goes down before both notes, which are then ended in
    // the two possible ways, by a note-off and by a note-on with velocity zero.
    host_.send_midi({{0xB0, 64, 127, 0}, {0x90, 60, 100, 0}, {0x90, 64, 100, 0}});
    render_left(host_, 2048, 512);
    host_.send_midi({{0x80, 60, 0, 0}, {0x90, 64, 0, 0}});
    // One second is four times the release, so whatever still sounds after it is held by the
    // pedal.
    render_left(host_, 44100, 512);
    EXPECT_GT(measure(render_left(host_, 512, 512)).peak, 0.01) << "held by the pedal";
    host_.send_midi({{0xB0, 123, 0, 0}});
    render_left(host_, 22050, 512);
    EXPECT_EQ(measure(render_left(host_, 512, 512)).peak, 0.0) << "all notes off, the pedal still down";

    host_.send_midi({{0x90, 67, 100, 0}, {0x90, 72, 100, 0}});
    render_left(host_, 2048, 512);
    // At the cut, 67 is still pressed and 72 is held by the pedal alone. Controller 120 has to
    // silence both, and only from frame 200 on.
    host_.send_midi({{0x80, 72, 0, 0}, {0xB0, 120, 0, 200}});
    const std::vector<float> cut = render_left(host_, 512, 512);
    EXPECT_GT(measure({cut.begin(), cut.begin() + 200}).peak, 0.01);
    // In chunks of 16, frame 200 lies in 192 to 207, so the next chunk starts at 208. One further
    // chunk is left for the sound to end, and from frame 224 on everything must be zero.
    EXPECT_EQ(measure({cut.begin() + 208 + 16, cut.end()}).peak, 0.0) << "silent from the chunk after frame 200";
    EXPECT_EQ(measure(render_left(host_, 512, 512)).peak, 0.0) << "all sound off";
}
