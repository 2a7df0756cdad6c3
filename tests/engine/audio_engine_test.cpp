// The block loop as the plug-in object drives it: chunking, time, parameter pulls,
// tempo, output limits, and blocks of any length.
#include "engine/audio_engine.hpp"

#include "engine/audio_gen_selection.hpp"
#include "generators_under_test.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "vst2/vst2_host_services.hpp"
#include "preset_bank/sync_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace quenmira {
namespace {

constexpr std::uint64_t seed = 42;
constexpr float unwritten = std::numeric_limits<float>::quiet_NaN();

struct Note {
    unsigned char status, key, velocity;
};

void send(AudioEngine& engine, std::initializer_list<Note> notes) {
    for (const Note& note : notes) {
        engine.receive_midi({0, note.status, note.key, note.velocity});
    }
}

struct Output {
    std::vector<float> left, right;
};

// Renders `frames` samples in blocks of `block`, checking that every sample is written.
Output render(AudioEngine& engine, SyncState& sync, std::size_t frames, std::size_t block) {
    Output out{std::vector<float>(frames, unwritten), std::vector<float>(frames, unwritten)};
    for (std::size_t start = 0; start < frames; start += block) {
        const std::size_t count = std::min(block, frames - start);
        engine.process(sync, out.left.data() + start, out.right.data() + start, static_cast<std::int32_t>(count));
    }
    for (std::size_t i = 0; i < frames; ++i) {
        EXPECT_FALSE(std::isnan(out.left[i]) || std::isnan(out.right[i])) << "sample " << i << " not written";
    }
    return out;
}

std::size_t op(std::size_t k, OperatorRow row) { return operator_parameter_index(k, row).value(); }

class AudioEngineTest : public ::testing::Test {
protected:
    SyncState sync;
    AudioEngine engine{seed};
};

TEST_F(AudioEngineTest, SixteenSampleBlockIsOneChunk) {
    send(engine, {{0x90, 69, 127}});
    float left[16], right[16];
    std::fill_n(left, 16, unwritten);
    std::fill_n(right, 16, unwritten);
    engine.process(sync, left, right, 16);
    EXPECT_EQ(engine.time(), 16.0 / 44100.0);
    for (int n = 0; n < 16; ++n) {
        EXPECT_FALSE(std::isnan(left[n]) || std::isnan(right[n]));
    }
    EXPECT_NE(left[15], 0.0f);
}

TEST_F(AudioEngineTest, SixtyFourSamplesAdvanceTimeBySixtyFourSamplePeriods) {
    render(engine, sync, 64, 64);
    EXPECT_NEAR(engine.time(), 64.0 / 44100.0, 1e-18);
    engine.set_sample_rate(48000.0);
    render(engine, sync, 64, 64);
    EXPECT_NEAR(engine.time(), 64.0 / 44100.0 + 64.0 / 48000.0, 1e-18);
}

TEST_F(AudioEngineTest, SampleRateTakesOnlyUsableRates) {
    EXPECT_TRUE(engine.set_sample_rate(48000.0));
    EXPECT_EQ(engine.time_per_sample(), 1.0 / 48000.0);
    const double below = std::nextafter(AudioEngine::min_sample_rate, 0.0);
    const double above = std::nextafter(AudioEngine::max_sample_rate, 2.0 * AudioEngine::max_sample_rate);
    for (double bad : {0.0, -44100.0, 6.18e-41, below, above, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(engine.set_sample_rate(bad)) << bad;
        EXPECT_EQ(engine.sample_rate(), 48000.0);
        EXPECT_EQ(engine.time_per_sample(), 1.0 / 48000.0);
    }
    for (double edge : {AudioEngine::min_sample_rate, AudioEngine::max_sample_rate}) {
        EXPECT_TRUE(engine.set_sample_rate(edge)) << edge;
        EXPECT_EQ(engine.sample_rate(), edge);
    }
}

TEST_F(AudioEngineTest, DefaultVoiceIsASineAtTheKeysFrequencyAndExpectedLevel) {
    send(engine, {{0x90, 69, 127}});
    const Output out = render(engine, sync, 44100, 512);
    // Skip the 4 ms attack and decay; then a steady 440 Hz at 0.1 × centre gain.
    int crossings = 0;
    double sum_squares = 0.0, peak = 0.0;
    for (std::size_t i = 1000; i < 45100 - 1100; ++i) {
        crossings += (out.left[i - 1] < 0.0f) != (out.left[i] < 0.0f);
        sum_squares += static_cast<double>(out.left[i]) * out.left[i];
        peak = std::max(peak, std::abs(static_cast<double>(out.left[i])));
        ASSERT_EQ(out.left[i], out.right[i]);
    }
    const double seconds = (45100 - 1100 - 1000) / 44100.0;
    EXPECT_NEAR(crossings / (2 * seconds), 440.0, 1.0);
    EXPECT_NEAR(peak, 0.1 * 0.7071067811865476, 1e-5);
    EXPECT_NEAR(std::sqrt(sum_squares / (45100 - 2100)), 0.1 * 0.7071067811865476 / std::sqrt(2.0), 1e-4);
}

// Amplitude of the sine component at `hz` in a window of a whole second.
double amplitude_at(const std::vector<float>& samples, std::size_t start, double hz) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < 44100; ++i) {
        const double angle = 2.0 * M_PI * hz * static_cast<double>(i) / 44100.0;
        re += samples[start + i] * std::cos(angle);
        im += samples[start + i] * std::sin(angle);
    }
    return 2.0 * std::hypot(re, im) / 44100.0;
}

TEST_F(AudioEngineTest, OperatorTwoPhaseModulatesOperatorOneWithBesselSidebands) {
    // Operator 2 at the same frequency, volume 1, centre pan, all of it modulation:
    // operator 1 plays sin(a + b sin a) with b = 0.7071 (pan gain × index 1), whose
    // harmonic h has the amplitude J(h-1, b) - (-1)^(h+1) J(h+1, b).
    sync.bank.set_parameter_from_host(op(1, OperatorRow::Volume), 0.5);
    send(engine, {{0x90, 69, 127}});
    const Output out = render(engine, sync, 4410 + 44100, 512);
    const double b = 0.7071067811865476;
    const double level = 0.1 * 0.7071067811865476;
    for (int h = 1; h <= 4; ++h) {
        const double expected = std::cyl_bessel_j(h - 1, b) - (h % 2 == 1 ? 1.0 : -1.0) * std::cyl_bessel_j(h + 1, b);
        EXPECT_NEAR(amplitude_at(out.left, 4410, 440.0 * h), level * std::abs(expected), 2e-6) << "harmonic " << h;
    }
    EXPECT_LT(amplitude_at(out.left, 4410, 660.0), 1e-6);
}

TEST_F(AudioEngineTest, NoVoiceGivesExactZerosAndChangesTakeEffectAtOnce) {
    sync.bank.set_parameter_from_host(op(0, OperatorRow::Volume), 0.25); // gain 1.0 → 0.5
    const Output silent = render(engine, sync, 4096, 512);
    for (std::size_t i = 0; i < silent.left.size(); ++i) {
        ASSERT_EQ(silent.left[i], 0.0f);
        ASSERT_EQ(silent.right[i], 0.0f);
        ASSERT_FALSE(std::signbit(silent.left[i]));
    }
    const auto& volume = engine.processing_parameters().operators[0].volume.glide();
    EXPECT_EQ(volume.current(), 0.5); // exactly the target, not eight steps towards it
    EXPECT_FALSE(volume.is_gliding());
}

// Op. 2 modulating op. 1 with every gliding kind moved off its default: volumes,
// pan, additive, feedback, modulation index and an LFO's amount (on master volume).
void set_gliding_patch(SyncState& sync) {
    const std::pair<std::size_t, double> values[] = {
        {master_volume_index, 0.4},
        {op(0, OperatorRow::Volume), 0.8},
        {op(0, OperatorRow::Panning), 0.3},
        {op(0, OperatorRow::Feedback), 0.2},
        {op(0, OperatorRow::ModulationIndex), 0.6},
        {op(1, OperatorRow::Volume), 0.7},
        {op(1, OperatorRow::Additive), 0.25},
        {op(1, OperatorRow::Feedback), 0.4},
        {op(1, OperatorRow::ModulationIndex), 0.55},
        {lfo_parameter_index(0, LfoRow::Amount), 0.8},
    };
    for (const auto& [index, value] : values) {
        sync.bank.set_parameter_from_host(index, value);
    }
}

// How a note follows the changes: at once (in the chunk they arrive in), after
// 1.5 s of silence, or after 1.5 s in which another key sounded and ended, so
// that any glide had a voice to run under.
enum class Before { Nothing, Silence, AnotherNote };

Output note_after_changes(Before before, bool change = true) {
    SyncState sync;
    AudioEngine engine{seed};
    render(engine, sync, 1024, 512); // past the first chunk, whose time stamp is special
    if (change) {
        set_gliding_patch(sync);
    }
    if (before == Before::AnotherNote) {
        send(engine, {{0x90, 72, 100}});
        render(engine, sync, 4096, 512);
        send(engine, {{0x80, 72, 0}});
    }
    if (before != Before::Nothing) {
        render(engine, sync, 4096 * 16, 512);
        EXPECT_FALSE(engine.voices()[72].active);
    }
    send(engine, {{0x90, 69, 127}});
    return render(engine, sync, 4096, 512);
}

bool same_bits(const Output& a, const Output& b) {
    return a.left.size() == b.left.size() && a.right.size() == b.right.size() &&
           std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)) == 0 &&
           std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)) == 0;
}

TEST(AudioEngineGlides, FirstNoteAfterChangesSoundsAsTheSameNoteLater) {
    const Output at_once = note_after_changes(Before::Nothing);
    EXPECT_TRUE(same_bits(at_once, note_after_changes(Before::Silence)));
    EXPECT_TRUE(same_bits(at_once, note_after_changes(Before::AnotherNote)));
    // The changes are heard from the note's first chunk on (its first two samples
    // are silent in both: the envelope starts at 0).
    const Output unchanged = note_after_changes(Before::Nothing, false);
    for (std::size_t i = 2; i < 16; ++i) {
        ASSERT_NE(at_once.left[i], unchanged.left[i]) << "sample " << i;
    }
}

TEST_F(AudioEngineTest, ChangeWhileANoteSoundsStillGlides) {
    send(engine, {{0x90, 60, 100}});
    render(engine, sync, 4 * 16, 16);
    sync.bank.set_parameter_from_host(op(0, OperatorRow::Volume), 0.0);
    const auto& volume = engine.processing_parameters().operators[0].volume.glide();
    render(engine, sync, 3 * 16, 16);
    EXPECT_EQ(volume.current(), 1.0);
    EXPECT_EQ(volume.steps_left(), 8);
    render(engine, sync, 16, 16);
    EXPECT_EQ(volume.current(), 0.875);
    // The key let go, its voice ends mid-glide: the next chunk takes the target.
    for (std::size_t k = 0; k < operator_count; ++k) {
        sync.bank.set_parameter_from_host(op(k, OperatorRow::ReleaseDuration), 0.0);
    }
    send(engine, {{0x80, 60, 0}});
    render(engine, sync, 20 * 16, 16); // 4 ms of release, well within the glide's 32 chunks
    ASSERT_FALSE(engine.voices()[60].active);
    EXPECT_EQ(volume.current(), 0.0);
    EXPECT_FALSE(volume.is_gliding());
}

TEST_F(AudioEngineTest, LaterOfTwoChangesBetweenChunksWins) {
    send(engine, {{0x90, 60, 100}});
    render(engine, sync, 16, 16);
    sync.bank.set_parameter_from_host(op(0, OperatorRow::Feedback), 0.9);
    sync.bank.set_parameter_from_host(op(0, OperatorRow::Feedback), 0.3);
    render(engine, sync, 40 * 16, 16);
    EXPECT_NEAR(engine.processing_parameters().operators[0].feedback.glide().current(), 0.3, 1e-15);
}

TEST_F(AudioEngineTest, ProgramSwitchAppliesTheNewPresetsValues) {
    sync.bank.select_preset(5);
    // Preset 5 holds catalogue defaults; make a value of it differ first.
    sync.bank.set_parameter_from_host(op(1, OperatorRow::FrequencyRatio), 1.0);
    sync.bank.select_preset(0);
    sync.bank.select_preset(5);
    render(engine, sync, 16, 16);
    EXPECT_EQ(engine.processing_parameters().operators[1].frequency_ratio.sync(), 1.0);
}

TEST_F(AudioEngineTest, LoudChordIsClippedAtFiveNotWrapped) {
    // A host value beyond 1 is stored as 1, a volume gain of 2, what a reload of the
    // preset gives too; with the master volume as high, every key at once passes the limit.
    sync.bank.set_parameter_from_host(op(0, OperatorRow::Volume), 100.0);
    sync.bank.set_parameter_from_host(0, 100.0);
    EXPECT_EQ(sync.get_parameter(static_cast<std::int32_t>(op(0, OperatorRow::Volume))), 1.0f);
    render(engine, sync, 16, 16);
    for (int key = 0; key < 128; ++key) {
        send(engine, {{0x90, static_cast<unsigned char>(key), 127}});
    }
    const Output out = render(engine, sync, 8192, 256);
    float high = 0.0f, low = 0.0f;
    int at_limit = 0;
    for (float s : out.left) {
        high = std::max(high, s);
        low = std::min(low, s);
        at_limit += std::abs(s) == 5.0f;
    }
    EXPECT_EQ(high, 5.0f);
    EXPECT_EQ(low, -5.0f);
    EXPECT_GT(at_limit, 100);
}

TEST_F(AudioEngineTest, NanVolumeFromTheHostChangesNothing) {
    // A NaN attack level would be NaN through attack and decay; it is never stored,
    // so the note plays exactly as without it.
    AudioEngine reference{seed};
    SyncState reference_sync;
    sync.bank.set_parameter_from_host(op(0, OperatorRow::AttackVolume), std::numeric_limits<double>::quiet_NaN());
    for (AudioEngine* e : {&engine, &reference}) {
        send(*e, {{0x90, 60, 127}});
    }
    const Output out = render(engine, sync, 4096, 512);
    const Output expected = render(reference, reference_sync, 4096, 512);
    EXPECT_EQ(out.left, expected.left);
    EXPECT_EQ(out.right, expected.right);
    EXPECT_GT(*std::max_element(out.left.begin(), out.left.end()), 0.01f);
}

vst2::VstTimeInfo host_time{};
vst2::intptr time_host(vst2::AEffect*, vst2::int32 opcode, vst2::int32, vst2::intptr value, void*, float) {
    return opcode == vst2::audioMasterGetTime && (value & vst2::kVstTempoValid)
               ? reinterpret_cast<vst2::intptr>(&host_time)
               : 0;
}
vst2::intptr null_time_host(vst2::AEffect*, vst2::int32, vst2::int32, vst2::intptr, void*, float) { return 0; }

Output render_tempo_synced_lfo(std::optional<HostHandle> host) {
    SyncState sync{host ? std::make_unique<Vst2HostServices>(*host) : nullptr};
    AudioEngine engine{seed};
    sync.bank.set_parameter_from_host(lfo_parameter_index(0, LfoRow::Amount), 0.75); // amount 1 on master volume
    send(engine, {{0x90, 69, 127}});
    return render(engine, sync, 44100, 441);
}

TEST(AudioEngineTempo, NoHostOrNullReplyRunsAtOneHundredTwentyBeatsPerMinute) {
    host_time.tempo = 120.0;
    const Output at_120 = render_tempo_synced_lfo(HostHandle{time_host, nullptr});
    const Output no_host = render_tempo_synced_lfo(std::nullopt);
    const Output null_reply = render_tempo_synced_lfo(HostHandle{null_time_host, nullptr});
    EXPECT_EQ(no_host.left, at_120.left);
    EXPECT_EQ(null_reply.left, at_120.left);
    host_time.tempo = 60.0;
    const Output at_60 = render_tempo_synced_lfo(HostHandle{time_host, nullptr});
    EXPECT_NE(at_60.left, at_120.left);
}

// Two notes of a patch with a noise modulator and an LFO, released after 14000
// frames, rendered in blocks of `block` frames.
Output two_note_stream(std::size_t block, AudioEngine& engine) {
    SyncState sync;
    sync.bank.set_parameter_from_host(op(1, OperatorRow::Volume), 0.4);
    sync.bank.set_parameter_from_host(op(1, OperatorRow::WaveType), 1.0);
    sync.bank.set_parameter_from_host(op(1, OperatorRow::Additive), 0.3);
    sync.bank.set_parameter_from_host(lfo_parameter_index(0, LfoRow::Amount), 0.6);
    send(engine, {{0x90, 60, 127}, {0x90, 67, 90}});
    // 14000 is a multiple of every block length used, so the note-off arrives
    // between the same two chunks in every run.
    Output first = render(engine, sync, 14000, block);
    send(engine, {{0x80, 60, 0}, {0x80, 67, 0}});
    const Output second = render(engine, sync, 14000, block);
    first.left.insert(first.left.end(), second.left.begin(), second.left.end());
    first.right.insert(first.right.end(), second.right.begin(), second.right.end());
    return first;
}

constexpr std::size_t block_lengths[] = {1, 7, 16, 100, 1000, 14000};

// The output stream does not depend on how the host cuts it into blocks.
TEST(AudioEngineBlocks, AnyBlockLengthGivesTheStreamOfSixteenSampleBlocks) {
    auto stream = [](std::size_t block) {
        AudioEngine engine{seed};
        return two_note_stream(block, engine);
    };
    const Output sixteen = stream(16);
    for (std::size_t block : block_lengths) {
        const Output other = stream(block);
        EXPECT_EQ(other.left, sixteen.left) << "blocks of " << block;
        EXPECT_EQ(other.right, sixteen.right) << "blocks of " << block;
    }
}

// A seed set before rendering starts gives what an engine built with it plays, in
// every noise operator of every voice; the last seed set holds.
TEST(AudioEngineNoise, ASeedSetBeforeRenderingIsAsTheSeedTheEngineWasBuiltWith) {
    AudioEngine built{7};
    const Output expected = two_note_stream(100, built);
    AudioEngine reseeded{1234};
    reseeded.set_noise_seed(99);
    reseeded.set_noise_seed(7);
    EXPECT_TRUE(same_bits(two_note_stream(100, reseeded), expected));
    AudioEngine other{7};
    other.set_noise_seed(8);
    EXPECT_FALSE(same_bits(two_note_stream(100, other), expected));
}

// The eight-lane generators: Avx512 where this processor runs it, and the test
// generator of two AVX halves, which shows the same template at eight lanes.
class EightLaneEngine : public ::testing::TestWithParam<const test::GeneratorUnderTest*> {
protected:
    void SetUp() override {
        if (!runnable(*GetParam())) {
            GTEST_SKIP() << "this processor cannot run " << GetParam()->name;
        }
    }
    AudioEngine eight_lanes() const { return AudioEngine{seed, GetParam()->gen}; }
};

TEST_P(EightLaneEngine, GivesTheBitsOfAvxForEveryBlockLength) {
    for (std::size_t block : block_lengths) {
        AudioEngine eight = eight_lanes();
        AudioEngine four{seed, AudioGenKind::Avx};
        ASSERT_EQ(four.generator(), AudioGenKind::Avx);
        ASSERT_EQ(eight.generator(), AudioGenKind::Avx512);
        EXPECT_TRUE(same_bits(two_note_stream(block, eight), two_note_stream(block, four))) << "blocks of " << block;
    }
}

// Patches with every parameter drawn at random, played with random notes,
// retriggers and parameter changes in blocks of random length.
Output random_patch_stream(unsigned patch, AudioEngine& engine) {
    std::mt19937 random(patch);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    SyncState sync;
    for (std::size_t i = 0; i < parameter_count; ++i) {
        if (unit(random) < 0.5)
            sync.bank.set_parameter_from_host(i, unit(random));
    }
    Output out;
    std::vector<float> left(600), right(600);
    bool held[128] = {};
    for (int block = 0; block < 120; ++block) {
        if (unit(random) < 0.2) {
            const auto key = static_cast<unsigned char>(48 + random() % 24);
            const bool release = held[key] && unit(random) < 0.6;
            send(engine, {{static_cast<unsigned char>(release ? 0x80 : 0x90), key,
                           static_cast<unsigned char>(random() % 128)}});
            held[key] = !release;
        }
        if (unit(random) < 0.05)
            sync.bank.set_parameter_from_host(random() % parameter_count, unit(random));
        const auto frames = static_cast<std::int32_t>(1 + random() % 600);
        engine.process(sync, left.data(), right.data(), frames);
        out.left.insert(out.left.end(), left.begin(), left.begin() + frames);
        out.right.insert(out.right.end(), right.begin(), right.begin() + frames);
    }
    return out;
}

TEST_P(EightLaneEngine, GivesTheBitsOfAvxForRandomPatches) {
    std::size_t sounding = 0;
    for (unsigned patch = 1; patch <= 24; ++patch) {
        AudioEngine eight = eight_lanes();
        AudioEngine four{seed, AudioGenKind::Avx};
        const Output expected = random_patch_stream(patch, four);
        EXPECT_TRUE(same_bits(random_patch_stream(patch, eight), expected)) << "patch " << patch;
        sounding += std::count_if(expected.left.begin(), expected.left.end(), [](float s) { return s != 0.0f; }) > 0;
    }
    EXPECT_GT(sounding, 12u);
}

INSTANTIATE_TEST_SUITE_P(Generators, EightLaneEngine,
                         ::testing::Values(&test::avx512_generator, &test::paired_avx_generator),
                         test::generator_name);

TEST_F(AudioEngineTest, BlockShorterThanAChunkGetsItsSamples) {
    send(engine, {{0x90, 69, 127}});
    const Output out = render(engine, sync, 5 * 9, 5); // nine blocks of 5
    EXPECT_EQ(engine.time(), 48.0 / 44100.0);          // three chunks rendered
    EXPECT_NE(out.left[44], 0.0f);
}

TEST_F(AudioEngineTest, NothingIsWrittenWithoutBuffersOrFrames) {
    float sample = unwritten;
    engine.process(sync, nullptr, &sample, 1);
    engine.process(sync, &sample, nullptr, 1);
    engine.process(sync, &sample, &sample, 0);
    engine.process(sync, &sample, &sample, -5);
    EXPECT_TRUE(std::isnan(sample));
    EXPECT_EQ(engine.time(), 0.0);
}

TEST_F(AudioEngineTest, ChannelTwoIsNotHeardWhenListeningToChannelOne) {
    sync.set_midi_channel(*MidiChannelSetting::channel(1));
    send(engine, {{0x91, 60, 127}});
    const Output out = render(engine, sync, 1024, 256);
    for (float s : out.left)
        ASSERT_EQ(s, 0.0f);
    EXPECT_FALSE(engine.voices()[60].active);
}

TEST_F(AudioEngineTest, VoiceEndsAfterItsReleaseAndFallsSilent) {
    send(engine, {{0x90, 60, 100}});
    render(engine, sync, 4096, 512);
    EXPECT_EQ(engine.voices()[60].velocity, 100.0 / 127.0);
    send(engine, {{0x80, 60, 0}});
    render(engine, sync, static_cast<std::size_t>(0.24 * 44100), 16);
    EXPECT_TRUE(engine.voices()[60].active);
    render(engine, sync, static_cast<std::size_t>(0.02 * 44100) + 16, 16);
    EXPECT_FALSE(engine.voices()[60].active);
    const Output after = render(engine, sync, 512, 512);
    for (float s : after.left)
        ASSERT_EQ(s, 0.0f);
}

// After a reset the engine renders what a new one with the same seed, rate and
// patch renders: no voice, pedal, bend, queued message or half-used chunk is held
// over, and time and noise start again. Operator 1 plays noise, so the noise
// generator's position is heard too.
TEST(AudioEngineReset, RendersFromThereOnAsANewEngine) {
    const std::size_t wave = op(0, OperatorRow::WaveType);
    SyncState used_sync, new_sync;
    used_sync.bank.set_parameter_from_host(wave, 1.0);
    new_sync.bank.set_parameter_from_host(wave, 1.0);
    AudioEngine used{seed}, fresh{seed};
    used.set_sample_rate(48000.0);
    fresh.set_sample_rate(48000.0);

    send(used, {{0x90, 69, 127}, {0xB0, 64, 127}, {0xE0, 0, 127}, {0x90, 72, 100}, {0x80, 72, 0}});
    render(used, used_sync, 48000 + 5, 512); // ends within a chunk
    send(used, {{0x90, 60, 127}});           // queued, never rendered
    used.reset();

    EXPECT_EQ(used.time(), 0.0);
    EXPECT_EQ(used.noise_state(), fresh.noise_state());
    EXPECT_EQ(used.sample_rate(), 48000.0);
    for (const Voice& voice : used.voices()) {
        ASSERT_FALSE(voice.active);
        ASSERT_EQ(voice.operators[0].phase, 0.0);
    }
    for (AudioEngine* engine : {&used, &fresh}) {
        SyncState& sync = engine == &used ? used_sync : new_sync;
        const Output silent = render(*engine, sync, 1024, 512);
        for (std::size_t i = 0; i < silent.left.size(); ++i)
            ASSERT_EQ(silent.left[i], 0.0f) << (engine == &used ? "used" : "fresh") << " sample " << i;
    }
    Output after[2];
    for (int i = 0; i < 2; ++i) {
        AudioEngine& engine = i == 0 ? used : fresh;
        SyncState& sync = i == 0 ? used_sync : new_sync;
        send(engine, {{0x90, 69, 127}});
        after[i] = render(engine, sync, 4096, 512);
        send(engine, {{0x80, 69, 0}});
        const Output released = render(engine, sync, 24000, 512); // released: no pedal holds it
        after[i].left.insert(after[i].left.end(), released.left.begin(), released.left.end());
        after[i].right.insert(after[i].right.end(), released.right.begin(), released.right.end());
    }
    EXPECT_EQ(after[0].left, after[1].left);
    EXPECT_EQ(after[0].right, after[1].right);
    EXPECT_NE(after[0].left[4000], 0.0f);
    EXPECT_FALSE(used.voices()[69].active);
}

TEST(AudioEngineGenerators, DetectedAndForcedGeneratorsSoundAlike) {
    auto stream = [](AudioEngine& engine) {
        SyncState sync;
        send(engine, {{0x90, 48, 127}, {0x90, 55, 127}});
        return render(engine, sync, 4096, 512);
    };
    AudioEngine detected{seed};
    AudioEngine fallback{seed, AudioGenKind::Fallback};
    EXPECT_EQ(detected.generator(), process_audio_gen_selection().kind);
    EXPECT_EQ(fallback.generator(), AudioGenKind::Fallback);
    const Output a = stream(detected);
    const Output b = stream(fallback);
    // Past the first chunk, where the silence test's register size separates them.
    for (std::size_t i = 16; i < a.left.size(); ++i) {
        ASSERT_NEAR(a.left[i], b.left[i], 1e-6) << i;
    }
}

// Asked for a kind this processor cannot run, the engine takes the detected one.
TEST(AudioEngineGenerators, EveryKindAskedForGivesARunnableGenerator) {
    for (const AudioGenKind kind : {AudioGenKind::Avx512, AudioGenKind::Avx, AudioGenKind::Fallback}) {
        AudioEngine engine{seed, kind};
        EXPECT_EQ(engine.generator(), audio_gen_supported(kind) ? kind : detected_audio_gen_kind())
            << audio_gen_name(kind);
        SyncState sync;
        send(engine, {{0x90, 60, 127}});
        const Output out = render(engine, sync, 1024, 512);
        EXPECT_NE(out.left[1000], 0.0f) << audio_gen_name(kind);
    }
}

} // namespace
} // namespace quenmira
