// MIDI handling, voice start and end, and the noise source.
#include "engine/midi_channel.hpp"
#include "engine/noise_generator.hpp"
#include "engine/voice_renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace quenmira {
namespace {

// A MIDI status byte holds the message kind in its high four bits and the channel, counted from 0,
// in its low four. So 0x90 is a note-on on channel 1 and 0x81 a note-off on channel 2.
MidiMessage midi(std::uint8_t status, std::uint8_t key, std::uint8_t velocity) { return {0, status, key, velocity}; }

// One chunk of one voice at 44.1 kHz, as the block loop renders it.
void prepare(Voice& voice, ProcessingParameters& parameters, NoiseGenerator& noise, double time, VoiceChunk& chunk) {
    // Built on the first call and shared by later ones, since the tests call this helper up to
    // thousands of times.
    static const EnvelopeCurveTable curve = make_envelope_curve_table();
    // The helper keeps no time of its own: a caller rendering successive chunks has to move `time`
    // on by 16 samples, 16 / 44100 s, between calls.
    const ChunkClock clock{time, 1.0 / 44100.0, 120.0};
    prepare_voice_chunk(voice, parameters, read_chunk_parameters(parameters, clock, ChannelSources{}), curve, noise, clock,
                        audio_gen(detected_audio_gen_kind()), chunk);
}

TEST(Voice, KeyFrequencyFactorFollowsEqualTemperament) {
    EXPECT_EQ(Voice(69).key_frequency_factor, 1.0);
    EXPECT_EQ(Voice(81).key_frequency_factor, 2.0);
    // Key 60 lies nine semitones below 69, so its factor is 2^(-9/12), about 0.595. That is no
    // exact binary fraction, hence the comparison within a few rounding steps; whole octaves are
    // compared exactly.
    EXPECT_DOUBLE_EQ(Voice(60).key_frequency_factor, std::pow(2.0, -9.0 / 12.0));
    const Voices voices = make_voices();
    // Voices are indexed by key: 57 is twelve below 69, one octave down.
    EXPECT_EQ(voices[57].key_frequency_factor, 0.5);
    EXPECT_FALSE(voices[0].active);
    EXPECT_EQ(voices[0].velocity, 100.0 / 127.0);
}

TEST(MidiEvents, NoteOnAndOffOfChannelOne) {
    Voices voices = make_voices();
    MidiChannel channel;
    channel.handle(midi(0x90, 60, 127), voices);
    channel.handle(midi(0x90, 64, 64), voices);
    EXPECT_TRUE(voices[60].active);
    EXPECT_TRUE(voices[60].key_pressed);
    EXPECT_EQ(voices[60].velocity, 1.0);
    EXPECT_EQ(voices[64].velocity, 64.0 / 127.0);
    channel.handle(midi(0x80, 60, 0), voices);
    EXPECT_FALSE(voices[60].key_pressed);
    EXPECT_TRUE(voices[60].active); // sounding on through its release
    EXPECT_TRUE(voices[64].key_pressed);
}

TEST(MidiEvents, IgnoresOtherChannelsMessagesAndKeys) {
    Voices voices = make_voices();
    MidiChannel channel;
    // The setting counts channels from 1, while the status byte counts from 0: channel(1) hears
    // 0x90 and not 0x91.
    channel.listen(*MidiChannelSetting::channel(1), voices);
    // In turn: a note-on on channel 2, a control change, a pitch bend, and a note-on whose key 200
    // lies past MIDI's highest, 127.
    for (const MidiMessage& message :
         {midi(0x91, 60, 100), midi(0xB0, 60, 100), midi(0xE0, 60, 100), midi(0x90, 200, 100)}) {
        channel.handle(message, voices);
    }
    for (const Voice& voice : voices) {
        EXPECT_FALSE(voice.active);
    }
    // The key has to be down first, or a note-off wrongly taken from channel 2 would leave no
    // trace.
    channel.handle(midi(0x90, 60, 100), voices);
    channel.handle(midi(0x81, 60, 0), voices); // note-off on channel 2
    EXPECT_TRUE(voices[60].key_pressed);
}

TEST(NoiseGenerator, StartsOneStepPastSeedPlusIncrement) {
    // Output-by-output agreement with an independent PCG32 is checked by the
    // generator reference test; here the seeding and that outputs do not repeat.
    NoiseGenerator noise = NoiseGenerator::from_seed(0);
    // Seeding adds the increment to the seed and then takes one multiply-and-add step, so with
    // seed 0 the state before that step is the increment itself.
    EXPECT_EQ(noise.state(),
              (0 + NoiseGenerator::increment) * NoiseGenerator::multiplier + NoiseGenerator::increment);
    std::set<std::uint32_t> outputs;
    for (int i = 0; i < 1000; ++i)
        outputs.insert(noise.next_u32());
    // Distinct 32-bit outputs are not guaranteed in general: 1000 random ones contain a repeat
    // about once in 8,600 runs. The fixed seed makes the result the same every run.
    EXPECT_EQ(outputs.size(), 1000u);
}

TEST(NoiseGenerator, SamplesFillMinusOneToOne) {
    NoiseGenerator noise = NoiseGenerator::from_seed(12345);
    double low = 1.0, high = -1.0, sum = 0.0;
    constexpr int count = 100000;
    for (int i = 0; i < count; ++i) {
        const double s = noise.next_sample();
        ASSERT_GE(s, -1.0);
        ASSERT_LT(s, 1.0);
        low = std::min(low, s);
        high = std::max(high, s);
        sum += s;
    }
    // About 50 of the 100000 samples should fall within 0.001 of each end, so missing one would
    // point to a wrong scale.
    EXPECT_LT(low, -0.999);
    EXPECT_GT(high, 0.999);
    // The mean of this many uniform samples strays by about 0.0018, so 0.01 leaves more than five
    // times that.
    EXPECT_NEAR(sum / count, 0.0, 0.01);
}

TEST(VoiceRenderer, TwoVoicesGetDifferentNoise) {
    ProcessingParameters parameters;
    parameters.set_from_sync(4, 1.0); // "Op. 1 wave": noise
    Voices voices = make_voices();
    voices[60].press_key(100);
    voices[61].press_key(100);
    // Both voices draw from this one generator, so the second continues the sequence where the
    // first stopped. Seeding one per voice with the same value would give both the same noise,
    // although they start at the same time.
    NoiseGenerator noise = NoiseGenerator::from_seed(7);
    VoiceChunk first{}, second{};
    prepare(voices[60], parameters, noise, 0.0, first);
    prepare(voices[61], parameters, noise, 0.0, second);
    // Without this, the loop could compare buffers that no noise was written to.
    ASSERT_TRUE(first.operators[0].generate && first.operators[0].noise);
    for (std::size_t n = 0; n < chunk_frames; ++n) {
        EXPECT_NE(first.operators[0].noise_samples[n], second.operators[0].noise_samples[n]);
    }
}

TEST(VoiceRenderer, PureModulatorChainWithSilentEndIsNotRendered) {
    ProcessingParameters parameters;
    parameters.set_from_sync(5, 0.0);  // "Op. 1 mod index" 0: operator 1 takes no modulation
    parameters.set_from_sync(15, 0.5); // "Op. 2 volume" 1.0, additive 0: a pure modulator of 1
    parameters.set_from_sync(29, 0.5); // "Op. 3 volume" 1.0, a pure modulator of 2
    parameters.set_from_sync(44, 0.5); // "Op. 4 volume" 1.0, additive 0.5 into 3
    parameters.set_from_sync(47, 0.5);
    Voice voice(69);
    voice.press_key(127);
    NoiseGenerator noise = NoiseGenerator::from_seed(7);
    VoiceChunk chunk{};
    // 40 chunks of 16 samples are 640 samples, about 14.5 ms.
    for (int c = 0; c < 40; ++c) { // past the volumes' glides from 0
        prepare(voice, parameters, noise, c * 16 / 44100.0, chunk);
    }
    // Shows that the glide is over: an operator still at volume 0 could be skipped for that reason
    // instead of for having no listener.
    ASSERT_EQ(chunk.operators[2].volume, 1.0);
    EXPECT_TRUE(chunk.operators[0].generate);
    EXPECT_FALSE(chunk.operators[1].generate);
    EXPECT_FALSE(chunk.operators[2].generate);
    EXPECT_TRUE(chunk.operators[3].generate); // heard directly, though its target is silent
    EXPECT_FALSE(chunk.operators[3].target_listens);
}

TEST(VoiceRenderer, VoiceEndsInTheChunkItsLastReleaseEnds) {
    ProcessingParameters parameters; // release 0.25 s on every operator
    Voice voice(60);
    voice.press_key(127);
    NoiseGenerator noise = NoiseGenerator::from_seed(1);
    const double dt = 1.0 / 44100;
    double time = 0.0;
    VoiceChunk chunk{};
    auto render = [&] {
        prepare(voice, parameters, noise, time, chunk);
        time += 16 * dt;
    };
    // 1600 samples, about 36 ms, pass with the key held before the release.
    for (int c = 0; c < 100; ++c)
        render();
    voice.release_key();
    const double released_at = voice.duration;
    int chunks = 0;
    // The cap, 160000 samples or about 3.6 s, makes a voice that never ends fail the test instead
    // of hanging it.
    while (voice.active && chunks < 10000) {
        render();
        ++chunks;
    }
    EXPECT_FALSE(voice.lfos[0].active);
    const double release_time = chunks * 16 * dt;
    EXPECT_GE(release_time, 0.25);
    // 0.25 s is 11025 samples. 689 chunks make 11024, one too few, and 690 make 11040, so 690 is
    // the one count that meets both bounds.
    EXPECT_LT(release_time, 0.25 + 16 * dt);
    EXPECT_GT(voice.duration, released_at + 0.25);
    EXPECT_EQ(chunk.operators[0].envelope[15], 0.0); // the last chunk ends in silence
}

TEST(VoiceRenderer, HeldKeyNeverEndsWhateverItsVolume) {
    ProcessingParameters parameters;
    // The envelope falls to silence while the key is still down, so a voice ended by its level,
    // not by its release, would stop here.
    parameters.set_from_sync(13, 0.0); // "Op. 1 decay vol" 0
    Voice voice(60);
    voice.press_key(127);
    NoiseGenerator noise = NoiseGenerator::from_seed(1);
    VoiceChunk chunk{};
    for (int c = 0; c < 200; ++c) {
        prepare(voice, parameters, noise, c * 16 / 44100.0, chunk);
    }
    EXPECT_TRUE(voice.active);
    EXPECT_EQ(chunk.operators[0].envelope[15], 0.0);
}

} // namespace
} // namespace quenmira
