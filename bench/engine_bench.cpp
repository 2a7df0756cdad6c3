// Real-time factors of the sound engine (audio seconds rendered per CPU second, one
// thread, 44.1 kHz, 512-sample blocks) for both generators, and the cost of a bare
// loop of as many SLEEF sine calls as the heaviest case makes, with the ratio.
#include "engine/audio_engine.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <sleef.h>

// sleef.h declares its four-lane routines only when the whole file is built for AVX;
// here only the bare AVX loop below is.
extern "C" __attribute__((target("avx"))) __m256d Sleef_cinz_sind4_u35avx(__m256d);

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
constexpr int chunks_per_block = block_frames / 16;

// Full128VoicesStaggered starts its notes one chunk apart, so that no two voices
// share an LFO phase (and hence a shifted pan position).
enum class Load { Idle, DefaultOneVoice, Default128Voices, Full128Voices, Full128VoicesStaggered };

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
        if (k > 0) bank.set_parameter_from_host(op(k, OperatorRow::Additive), 0.3);
    }
    const double targets[] = {2.0 / 32, 10.0 / 36, 20.0 / 40, 1.0 / 44};  // op 1 vol, op 2 pan, op 3 mod index, master freq
    for (std::size_t j = 0; j < lfo_count; ++j) {
        bank.set_parameter_from_host(lfo(j, LfoRow::Target), targets[j]);
        bank.set_parameter_from_host(lfo(j, LfoRow::Amount), 0.55 + 0.05 * j);
        bank.set_parameter_from_host(lfo(j, LfoRow::Shape), 0.25 * j);
    }
}

MidiMessage note_on(int key) { return {0, 0x90, static_cast<std::uint8_t>(key), 100}; }

void engine_benchmark(benchmark::State& state, AudioGenKind kind, Load load) {
    if (kind == AudioGenKind::Avx && !audio_gen_supported(AudioGenKind::Avx)) {
        state.SkipWithError("no AVX");
        return;
    }
    SyncState sync;
    const bool staggered = load == Load::Full128VoicesStaggered;
    if (load == Load::Full128Voices || staggered) set_full_patch(sync.bank);
    auto engine = std::make_unique<AudioEngine>(1, kind);
    const int voices = load == Load::Idle ? 0 : load == Load::DefaultOneVoice ? 1 : 128;
    std::vector<float> left(block_frames), right(block_frames);
    for (int key = 0; key < voices; ++key) {
        engine->receive_midi(note_on(voices == 1 ? 69 : key));
        if (staggered) engine->process(sync, left.data(), right.data(), 16);
    }
    // Past attack, decay and the glides: the steady sound is measured.
    for (int i = 0; i < 20; ++i) engine->process(sync, left.data(), right.data(), block_frames);
    for (auto _ : state) {
        engine->process(sync, left.data(), right.data(), block_frames);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(block_seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Calls per voice and chunk in the full patch. Every operator takes the feedback
// sine of each frame once for both channels (4 calls with Avx, 8 with Fallback).
// Operators 1 to 3 are modulated and take a sine per register (8, 16); operator 4
// has no input, the same argument on both channels, and shares that sine too (4, 8).
constexpr int avx_calls_per_block = chunks_per_block * 128 * (3 * (4 + 8) + (4 + 4));
constexpr int fallback_calls_per_block = chunks_per_block * 128 * (3 * (8 + 16) + (8 + 8));

__attribute__((target("avx"))) void bare_sine_avx(benchmark::State& state) {
    if (!audio_gen_supported(AudioGenKind::Avx)) {
        state.SkipWithError("no AVX");
        return;
    }
    __m256d angles[16];
    for (int i = 0; i < 16; ++i) angles[i] = _mm256_setr_pd(100.1 * i, 100.2 * i + 1, 100.3 * i + 2, 100.4 * i + 3);
    for (auto _ : state) {
        __m256d sum = _mm256_setzero_pd();
        for (int call = 0; call < avx_calls_per_block; call += 16) {
            for (int i = 0; i < 16; ++i) sum = _mm256_add_pd(sum, Sleef_cinz_sind4_u35avx(angles[i]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls_per_block"] = avx_calls_per_block;
}

void bare_sine_sse2(benchmark::State& state) {
    __m128d angles[16];
    for (int i = 0; i < 16; ++i) angles[i] = _mm_setr_pd(100.1 * i, 100.2 * i + 1);
    for (auto _ : state) {
        __m128d sum = _mm_setzero_pd();
        for (int call = 0; call < fallback_calls_per_block; call += 16) {
            for (int i = 0; i < 16; ++i) sum = _mm_add_pd(sum, Sleef_cinz_sind2_u35sse2(angles[i]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls_per_block"] = fallback_calls_per_block;
}

// Prints the engine / bare sine ratios of the full patch after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            cpu_time_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        for (const char* kind : {"Avx", "Fallback"}) {
            for (const char* load : {"full_128_voices", "full_128_voices_staggered"}) {
                print_ratio(std::string(kind) + " " + load, std::string("engine/") + kind + "/" + load,
                            std::string("bare_sine/") + kind);
            }
        }
    }

private:
    // With --benchmark_repetitions the medians are compared.
    double time_of(const std::string& name) const {
        for (const std::string& key : {name + "_median", name}) {
            if (const auto found = cpu_time_.find(key); found != cpu_time_.end()) return found->second;
        }
        return 0.0;
    }
    void print_ratio(const std::string& label, const std::string& engine, const std::string& sine) const {
        const double e = time_of(engine);
        const double s = time_of(sine);
        if (e > 0.0 && s > 0.0) {
            std::printf("%s: engine / bare sine loop = %.3f\n", label.c_str(), e / s);
        }
    }
    std::map<std::string, double> cpu_time_;
};

void register_benchmarks() {
    const std::pair<AudioGenKind, const char*> kinds[] = {{AudioGenKind::Avx, "Avx"}, {AudioGenKind::Fallback, "Fallback"}};
    const std::pair<Load, const char*> loads[] = {{Load::DefaultOneVoice, "default_1_voice"},
                                                  {Load::Default128Voices, "default_128_voices"},
                                                  {Load::Full128Voices, "full_128_voices"},
                                                  {Load::Full128VoicesStaggered, "full_128_voices_staggered"},
                                                  {Load::Idle, "idle"}};
    for (const auto& [kind, kind_name] : kinds) {
        for (const auto& [load, load_name] : loads) {
            benchmark::RegisterBenchmark((std::string("engine/") + kind_name + "/" + load_name).c_str(),
                                         [kind = kind, load = load](benchmark::State& s) { engine_benchmark(s, kind, load); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("bare_sine/Avx", bare_sine_avx)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_sine/Fallback", bare_sine_sse2)->Unit(benchmark::kMicrosecond);
}

} // namespace
} // namespace quenmira

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quenmira::register_benchmarks();
    quenmira::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
