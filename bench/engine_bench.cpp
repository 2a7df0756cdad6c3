// Real-time factors of the sound engine (audio seconds rendered per CPU second, one
// thread, 44.1 kHz, 512-sample blocks) for every generator kind, the cost of a bare
// loop of as many SLEEF sine calls as the heaviest case makes, and the ratios
// between them. After the runs a summary gives, per case and kind, the best and the
// median repetition (run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving=true, so that the kinds share the load of
// the moment).
#include "engine/audio_engine.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <sleef.h>

// sleef.h declares its four- and eight-lane routines only when the whole file is
// built for AVX or AVX-512; here only the bare loops below are.
extern "C" __attribute__((target("avx"))) __m256d Sleef_cinz_sind4_u35avx(__m256d);
extern "C" __attribute__((target("avx512f"))) __m512d Sleef_cinz_sind8_u35avx512fnofma(__m512d);

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quenmira {
namespace {

constexpr int block_frames = 512;
constexpr double sample_rate = 44100.0;
constexpr double block_seconds = block_frames / sample_rate;
constexpr int chunks_per_block = block_frames / static_cast<int>(chunk_frames);
constexpr int keys = 128;

// Full128VoicesStaggered starts its notes one chunk apart, so that no two voices
// share an LFO phase (and hence a shifted pan position). The Released loads time
// the blocks from the release of all their held notes to the end of the last voice.
enum class Load {
    Idle,
    DefaultOneVoice,
    Default128Voices,
    Full128Voices,
    Full128VoicesStaggered,
    Default128VoicesReleased,
    Full128VoicesReleased,
    Full128VoicesScaled,
    Full128VoicesSlots
};

struct LoadInfo {
    Load load;
    const char* name;
    const char* label;
};

constexpr LoadInfo loads[] = {
    {Load::DefaultOneVoice, "default_1_voice", "(a) default preset, 1 voice"},
    {Load::Default128Voices, "default_128_voices", "(a) default preset, 128 voices"},
    {Load::Full128Voices, "full_128_voices", "(b) full patch, 128 voices"},
    {Load::Full128VoicesStaggered, "full_128_voices_staggered", "(b) the same, notes one chunk apart"},
    {Load::Idle, "idle", "(c) idle block"},
    {Load::Default128VoicesReleased, "default_128_voices_released", "(d) (a) with 128 voices, released"},
    {Load::Full128VoicesReleased, "full_128_voices_released", "(e) (b) released"},
    {Load::Full128VoicesScaled, "full_128_voices_scaled", "(f) (b), velocity and key scaling"},
    {Load::Full128VoicesSlots, "full_128_voices_slots", "(g) (b), six modulation slots"},
};

struct KindInfo {
    AudioGenKind kind;
    const char* name;
};

const KindInfo kinds[] = {{AudioGenKind::Avx512, audio_gen_name(AudioGenKind::Avx512)},
                          {AudioGenKind::Avx, audio_gen_name(AudioGenKind::Avx)},
                          {AudioGenKind::Fallback, audio_gen_name(AudioGenKind::Fallback)}};

bool full_patch(Load load) {
    return load == Load::Full128Voices || load == Load::Full128VoicesStaggered || load == Load::Full128VoicesReleased ||
           load == Load::Full128VoicesScaled || load == Load::Full128VoicesSlots;
}

bool released(Load load) { return load == Load::Default128VoicesReleased || load == Load::Full128VoicesReleased; }

std::size_t op(std::size_t k, OperatorRow row) { return operator_parameter_index(k, row).value(); }
std::size_t lfo(std::size_t j, LfoRow row) { return lfo_parameter_index(j, row); }

// Every operator audible, with feedback, modulating its target and partly heard;
// four LFOs on different targets.
void set_full_patch(PresetBank& bank) {
    for (std::size_t k = 0; k < operator_count; ++k) {
        bank.set_parameter_from_host(op(k, OperatorRow::Volume), 0.5);
        bank.set_parameter_from_host(op(k, OperatorRow::Feedback), 0.4);
        bank.set_parameter_from_host(op(k, OperatorRow::ModulationIndex), 0.4);
        bank.set_parameter_from_host(op(k, OperatorRow::FrequencyRatio), (11.0 + k) / 27.0);
        if (k > 0)
            bank.set_parameter_from_host(op(k, OperatorRow::Additive), 0.3);
    }
    const double targets[] = {2.0 / 32, 10.0 / 36, 20.0 / 40,
                              1.0 / 44}; // op 1 vol, op 2 pan, op 3 mod index, master freq
    for (std::size_t j = 0; j < lfo_count; ++j) {
        bank.set_parameter_from_host(lfo(j, LfoRow::Target), targets[j]);
        bank.set_parameter_from_host(lfo(j, LfoRow::Amount), 0.55 + 0.05 * j);
        bank.set_parameter_from_host(lfo(j, LfoRow::Shape), 0.25 * j);
    }
}

// On every operator: velocity sensitivity through each curve, level scaling on both
// sides of a break key and rate scaling, so that every voice's key has its own
// factors.
void set_velocity_and_key_scaling(PresetBank& bank) {
    for (std::size_t k = 0; k < operator_count; ++k) {
        bank.set_parameter_from_host(op(k, OperatorRow::VelocitySensitivity), 0.5 + 0.1 * k);
        bank.set_parameter_from_host(op(k, OperatorRow::VelocityCurve), 0.5 * (k % 3));
        bank.set_parameter_from_host(op(k, OperatorRow::BreakKey), (48.0 + 8 * k) / 127.0);
        bank.set_parameter_from_host(op(k, OperatorRow::LevelScalingLow), 0.6);
        bank.set_parameter_from_host(op(k, OperatorRow::LevelScalingHigh), 0.375);
        bank.set_parameter_from_host(op(k, OperatorRow::RateScaling), 0.5);
    }
}

// Six slots, per-note and per-channel sources, one of them on an LFO's amount (so
// the LFOs are read per voice), the others on what the full patch's LFOs already
// move or on a feedback: the same synthesis, so the difference is the slots' own
// cost. (A slot that takes a centred operator off the centre makes its two channels
// differ, which costs what an LFO on its pan costs.)
void set_six_slots(PresetBank& bank) {
    struct Slot {
        ModulationSource source;
        std::size_t target; // position in the target list
        double amount;
    };
    const Slot slots[] = {{ModulationSource::ModWheel, 36, 0.3},       {ModulationSource::Velocity, 2, 0.2},
                          {ModulationSource::ChannelPressure, 20, 0.2}, {ModulationSource::Key, 10, -0.3},
                          {ModulationSource::Random, 29, 0.25},         {ModulationSource::PitchBend, 1, 0.1}};
    for (std::size_t i = 0; i < modulation_slot_count; ++i) {
        bank.set_parameter_from_host(slot_parameter_index(i, SlotRow::Source),
                                     ModulationSourceValue(slots[i].source).to_sync());
        bank.set_parameter_from_host(slot_parameter_index(i, SlotRow::Target),
                                     ModulationTargetValue::at_position(slots[i].target).to_sync());
        bank.set_parameter_from_host(slot_parameter_index(i, SlotRow::Amount),
                                     ModulationAmountValue(slots[i].amount).to_sync());
    }
}

void send_note(AudioEngine& engine, int status, int key) {
    engine.receive_midi({0, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(key), 100});
}

struct Bench {
    SyncState sync;
    std::unique_ptr<AudioEngine> engine;
    std::vector<float> left = std::vector<float>(block_frames), right = std::vector<float>(block_frames);

    void render(int frames = block_frames) { engine->process(sync, left.data(), right.data(), frames); }

    // Notes on, then past attack, decay and the glides: the steady sound.
    void hold(Load load) {
        const int voices = load == Load::Idle ? 0 : load == Load::DefaultOneVoice ? 1 : keys;
        for (int key = 0; key < voices; ++key) {
            send_note(*engine, 0x90, voices == 1 ? 69 : key);
            if (load == Load::Full128VoicesStaggered)
                render(16);
        }
        for (int i = 0; i < 20; ++i)
            render();
    }

    bool sounding() const {
        return std::any_of(engine->voices().begin(), engine->voices().end(), [](const Voice& v) { return v.active; });
    }
};

void engine_benchmark(benchmark::State& state, AudioGenKind kind, Load load) {
    if (!audio_gen_supported(kind)) {
        state.SkipWithError("skipped: this processor cannot run this kind");
        return;
    }
    Bench bench;
    if (full_patch(load))
        set_full_patch(bench.sync.bank);
    if (load == Load::Full128VoicesScaled)
        set_velocity_and_key_scaling(bench.sync.bank);
    if (load == Load::Full128VoicesSlots)
        set_six_slots(bench.sync.bank);
    bench.engine = std::make_unique<AudioEngine>(1, kind);
    if (load == Load::Full128VoicesSlots) {
        bench.engine->receive_midi({0, 0xB0, 1, 90});
        bench.engine->receive_midi({0, 0xD0, 70, 0});
        bench.engine->receive_midi({0, 0xE0, 0, 80});
    }
    if (!released(load)) {
        bench.hold(load);
        for (auto _ : state) {
            bench.render();
            benchmark::DoNotOptimize(bench.left.data());
            benchmark::ClobberMemory();
        }
        state.counters["realtime_factor"] =
            benchmark::Counter(block_seconds, benchmark::Counter::kIsIterationInvariantRate);
        return;
    }
    int blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.hold(load);
        for (int key = 0; key < keys; ++key)
            send_note(*bench.engine, 0x80, key);
        state.ResumeTiming();
        blocks = 0;
        while (bench.sounding()) {
            bench.render();
            benchmark::DoNotOptimize(bench.left.data());
            benchmark::ClobberMemory();
            ++blocks;
        }
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(blocks * block_seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["blocks"] = blocks;
}

// Calls per voice and chunk in the full patch, the same number of lanes with every
// kind. Every operator takes the feedback sine of each frame once for both channels
// (2 calls with Avx512, 4 with Avx, 8 with Fallback). Operators 1 to 3 are modulated
// and take a sine per register (4, 8, 16); operator 4 has no input, the same
// argument on both channels, and shares that sine too (2, 4, 8).
constexpr int sine_calls_per_block(int lanes) {
    const int frames = static_cast<int>(chunk_frames);
    return chunks_per_block * keys * (3 * (frames / lanes + 2 * frames / lanes) + 2 * (frames / lanes));
}
constexpr int avx512_calls_per_block = sine_calls_per_block(8);
constexpr int avx_calls_per_block = sine_calls_per_block(4);
constexpr int fallback_calls_per_block = sine_calls_per_block(2);
static_assert(avx_calls_per_block == chunks_per_block * keys * 44);

__attribute__((target("avx512f"))) void bare_sine_avx512(benchmark::State& state) {
    if (!audio_gen_supported(AudioGenKind::Avx512)) {
        state.SkipWithError("skipped: this processor cannot run this kind");
        return;
    }
    __m512d angles[16];
    for (int i = 0; i < 16; ++i) {
        angles[i] = _mm512_setr_pd(100.1 * i, 100.2 * i + 1, 100.3 * i + 2, 100.4 * i + 3, 100.5 * i + 4,
                                   100.6 * i + 5, 100.7 * i + 6, 100.8 * i + 7);
    }
    for (auto _ : state) {
        __m512d sum = _mm512_setzero_pd();
        for (int call = 0; call < avx512_calls_per_block; call += 16) {
            for (int i = 0; i < 16; ++i)
                sum = _mm512_add_pd(sum, Sleef_cinz_sind8_u35avx512fnofma(angles[i]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls_per_block"] = avx512_calls_per_block;
}

__attribute__((target("avx"))) void bare_sine_avx(benchmark::State& state) {
    if (!audio_gen_supported(AudioGenKind::Avx)) {
        state.SkipWithError("skipped: this processor cannot run this kind");
        return;
    }
    __m256d angles[16];
    for (int i = 0; i < 16; ++i)
        angles[i] = _mm256_setr_pd(100.1 * i, 100.2 * i + 1, 100.3 * i + 2, 100.4 * i + 3);
    for (auto _ : state) {
        __m256d sum = _mm256_setzero_pd();
        for (int call = 0; call < avx_calls_per_block; call += 16) {
            for (int i = 0; i < 16; ++i)
                sum = _mm256_add_pd(sum, Sleef_cinz_sind4_u35avx(angles[i]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls_per_block"] = avx_calls_per_block;
}

void bare_sine_sse2(benchmark::State& state) {
    __m128d angles[16];
    for (int i = 0; i < 16; ++i)
        angles[i] = _mm_setr_pd(100.1 * i, 100.2 * i + 1);
    for (auto _ : state) {
        __m128d sum = _mm_setzero_pd();
        for (int call = 0; call < fallback_calls_per_block; call += 16) {
            for (int i = 0; i < 16; ++i)
                sum = _mm_add_pd(sum, Sleef_cinz_sind2_u35sse2(angles[i]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls_per_block"] = fallback_calls_per_block;
}

std::string engine_name(const KindInfo& kind, const LoadInfo& load) {
    return std::string("engine/") + kind.name + "/" + load.name;
}
std::string bare_sine_name(const KindInfo& kind) { return std::string("bare_sine/") + kind.name; }

// The best and the median of the repetitions of one benchmark.
struct Spread {
    double best = 0.0;
    double median = 0.0;
    bool measured() const { return best > 0.0; }
};

// Collects every repetition as it is reported and prints the summary afterwards:
// real-time factors, the bare sine loops in µs per block, and the ratios of (b)
// between kinds, of (b) to its bare sine loop, and of the releases to their held
// notes, each as the ratio of the bests and the ratio of the medians.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Coloured only on a terminal, so that the output can be read by scripts.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    // Of repeated benchmarks only the aggregates are shown; the summary takes the
    // repetitions themselves.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const auto factor = run.counters.find("realtime_factor");
                // Seconds per block: from the real-time factor, or the bare loop's CPU time.
                const double seconds =
                    factor != run.counters.end()
                        ? block_seconds / factor->second.value
                        : run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                block_seconds_[run.benchmark_name()].push_back(seconds);
            }
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1 || run.error_occurred) {
                shown.push_back(run);
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }

    void print_summary() const {
        std::size_t repetitions = 0;
        for (const auto& entry : block_seconds_)
            repetitions = std::max(repetitions, entry.second.size());
        std::printf("\nSummary: best / median of %zu repetitions\n", repetitions);
        std::printf("%-40s", "case");
        for (const KindInfo& kind : kinds)
            std::printf(" %22s", kind.name);
        std::printf("\n");
        for (const LoadInfo& load : loads) {
            std::printf("%-40s", load.label);
            for (const KindInfo& kind : kinds) {
                const Spread s = seconds(engine_name(kind, load));
                if (!s.measured()) {
                    std::printf(" %22s", "skipped");
                } else if (load.load == Load::Idle) {
                    print_pair(s.best * 1e6, s.median * 1e6, "%.1f us");
                } else {
                    print_pair(block_seconds / s.best, block_seconds / s.median, "%.3gx");
                }
            }
            std::printf("\n");
        }
        std::printf("%-40s", "bare sine loop of (b)'s calls");
        for (const KindInfo& kind : kinds) {
            const Spread s = seconds(bare_sine_name(kind));
            s.measured() ? print_pair(s.best * 1e6, s.median * 1e6, "%.0f us")
                         : (void)std::printf(" %22s", "skipped");
        }
        std::printf("\n");
        const LoadInfo& default_held = loads[1];
        const LoadInfo& full = loads[2];
        print_ratio_row("(b) engine / bare sine loop", [&](const KindInfo& k) {
            return ratio(seconds(engine_name(k, full)), seconds(bare_sine_name(k)));
        });
        print_ratio_row("(b) the same, notes one chunk apart", [&](const KindInfo& k) {
            return ratio(seconds(engine_name(k, loads[3])), seconds(bare_sine_name(k)));
        });
        print_ratio_row("(d) release / (a) held, 128 voices", [&](const KindInfo& k) {
            return ratio(seconds(engine_name(k, loads[5])), seconds(engine_name(k, default_held)));
        });
        print_ratio_row("(e) release / (b) held", [&](const KindInfo& k) {
            return ratio(seconds(engine_name(k, loads[6])), seconds(engine_name(k, full)));
        });
        print_ratio_row("(f) scaled / (b)", [&](const KindInfo& k) {
            return ratio(seconds(engine_name(k, loads[7])), seconds(engine_name(k, full)));
        });
        print_ratio_row("(g) six slots / (b)", [&](const KindInfo& k) {
            return ratio(seconds(engine_name(k, loads[8])), seconds(engine_name(k, full)));
        });
        print_ratio_row("(b) speed of the kind / Avx", [&](const KindInfo& k) {
            return ratio(seconds(engine_name(kinds[1], full)), seconds(engine_name(k, full)));
        });
    }

private:
    Spread seconds(const std::string& name) const {
        const auto found = block_seconds_.find(name);
        if (found == block_seconds_.end() || found->second.empty())
            return {};
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        const double median = n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
        return {sorted.front(), median};
    }

    static Spread ratio(const Spread& a, const Spread& b) {
        if (!a.measured() || !b.measured())
            return {};
        return {a.best / b.best, a.median / b.median};
    }

    static void print_pair(double best, double median, const char* format) {
        char one[32], two[32], both[72];
        std::snprintf(one, sizeof one, format, best);
        std::snprintf(two, sizeof two, format, median);
        std::snprintf(both, sizeof both, "%s / %s", one, two);
        std::printf(" %22s", both);
    }

    template <class Ratio>
    static void print_ratio_row(const char* label, Ratio of) {
        std::printf("%-40s", label);
        for (const KindInfo& kind : kinds) {
            const Spread r = of(kind);
            r.measured() ? print_pair(r.best, r.median, "%.3f") : (void)std::printf(" %22s", "skipped");
        }
        std::printf("\n");
    }

    std::map<std::string, std::vector<double>> block_seconds_;
};

void register_benchmarks() {
    for (const KindInfo& kind : kinds) {
        for (const LoadInfo& load : loads) {
            benchmark::RegisterBenchmark(engine_name(kind, load).c_str(), [kind = kind.kind,
                                                                           load = load.load](benchmark::State& s) {
                engine_benchmark(s, kind, load);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark(bare_sine_name(kinds[0]).c_str(), bare_sine_avx512)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(bare_sine_name(kinds[1]).c_str(), bare_sine_avx)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(bare_sine_name(kinds[2]).c_str(), bare_sine_sse2)->Unit(benchmark::kMicrosecond);
}

} // namespace
} // namespace quenmira

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenmira::register_benchmarks();
    quenmira::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary();
    benchmark::Shutdown();
    return 0;
}
