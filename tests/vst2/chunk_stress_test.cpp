// Chunk calls from two host threads at once (an autosave worker beside the UI
// thread) while the audio thread renders, all through the plug-in's dispatcher.
// Run under ThreadSanitizer too: the checks here catch bytes freed or rewritten
// under a caller and states mixed from two loads, the sanitizer catches the races.
#include "vst2/plugin_entry.hpp"
#include "vst2/quenmira.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quenmira {
namespace {

using Clock = std::chrono::steady_clock;
// At least this long, and on until each chunk thread has asked often enough (the
// sanitizer builds are many times slower), but never beyond the limit.
constexpr auto run_time = std::chrono::seconds(2);
constexpr auto time_limit = std::chrono::seconds(30);
constexpr long enough_calls = 20;

vst2::intptr quiet_host(vst2::AEffect*, vst2::int32 opcode, vst2::int32, vst2::intptr, void*, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

vst2::intptr dispatch(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index = 0, vst2::intptr value = 0,
                      void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
}

struct HandedOut {
    const char* data = nullptr;
    std::size_t size = 0;
    std::string copy() const { return {data, size}; }
};

HandedOut get_chunk(vst2::AEffect* effect, bool preset_only) {
    void* data = nullptr;
    const vst2::intptr size = dispatch(effect, vst2::effGetChunk, preset_only ? 1 : 0, 0, &data);
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

bool set_chunk(vst2::AEffect* effect, const std::string& chunk) {
    return dispatch(effect, vst2::effSetChunk, 1, static_cast<vst2::intptr>(chunk.size()),
                    const_cast<char*>(chunk.data())) == 1;
}

// A preset chunk in which every value and the name differ from the other state's.
std::string whole_state(vst2::AEffect* effect, float value, const char* name) {
    for (vst2::int32 i = 0; i < effect->numParams; ++i)
        effect->setParameter(effect, i, value + 0.001f * static_cast<float>(i));
    dispatch(effect, vst2::effSetProgramName, 0, 0, const_cast<char*>(name));
    return get_chunk(effect, true).copy();
}

struct Failures {
    std::atomic<int> bytes_changed_under_caller{0};
    std::atomic<int> mixed_states{0};
    std::atomic<int> refused_loads{0};
};

TEST(ChunkStress, TwoChunkThreadsAndTheAudioThreadNeverSeeFreedOrMixedChunks) {
    vst2::AEffect* effect = create_effect(quiet_host);
    ASSERT_NE(effect, nullptr);
    const std::array<std::string, 2> states = {whole_state(effect, 0.125f, "state A"),
                                               whole_state(effect, 0.5f, "state B")};
    ASSERT_NE(states[0], states[1]);
    ASSERT_TRUE(set_chunk(effect, states[0]));

    Failures failures;
    std::atomic<bool> stop{false};
    std::array<std::atomic<long>, 2> calls{};
    std::vector<std::thread> threads;

    // Each asks for chunks (a bank now and then), keeps the pointer it was given,
    // waits for the other to have asked meanwhile, and finds its bytes unchanged.
    // Every preset chunk is one of the two states, never a mixture.
    for (int me = 0; me < 2; ++me) {
        threads.emplace_back([&, me] {
            const int other = 1 - me;
            for (long n = 0; !stop.load(); ++n) {
                const bool preset_only = n % 16 != 15;
                const HandedOut handed = get_chunk(effect, preset_only);
                const std::string copy = handed.copy();
                calls[static_cast<std::size_t>(me)].fetch_add(1);
                if (preset_only && copy != states[0] && copy != states[1])
                    ++failures.mixed_states;
                const long seen = calls[static_cast<std::size_t>(other)].load();
                const auto give_up = Clock::now() + std::chrono::milliseconds(200);
                while (calls[static_cast<std::size_t>(other)].load() == seen && !stop.load() &&
                       Clock::now() < give_up)
                    std::this_thread::yield();
                if (std::memcmp(handed.data, copy.data(), copy.size()) != 0)
                    ++failures.bytes_changed_under_caller;
            }
        });
    }
    // Two loaders race each other with the two whole states, leaving the readers a
    // moment between loads (the lock is not fair).
    for (int loader = 0; loader < 2; ++loader) {
        threads.emplace_back([&, loader] {
            while (!stop.load()) {
                if (!set_chunk(effect, states[static_cast<std::size_t>(loader)]))
                    ++failures.refused_loads;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    std::atomic<long> blocks{0};
    threads.emplace_back([&] { // the audio thread
        std::vector<float> left(512), right(512);
        float* outputs[] = {left.data(), right.data()};
        while (!stop.load()) {
            effect->processReplacing(effect, nullptr, outputs, 512);
            ++blocks;
        }
    });

    const auto start = Clock::now();
    while (Clock::now() - start < time_limit &&
           (Clock::now() - start < run_time || calls[0].load() < enough_calls || calls[1].load() < enough_calls))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(failures.bytes_changed_under_caller.load(), 0);
    EXPECT_EQ(failures.mixed_states.load(), 0);
    EXPECT_EQ(failures.refused_loads.load(), 0);
    EXPECT_GE(calls[0].load(), enough_calls);
    EXPECT_GE(calls[1].load(), enough_calls);
    EXPECT_GT(blocks.load(), 10);
    const std::string last = get_chunk(effect, true).copy();
    EXPECT_TRUE(last == states[0] || last == states[1]) << "the state left is one of the two, whole";
    dispatch(effect, vst2::effClose);
}

// Many host threads save the state of an instance whose 128 programs were all
// edited, so that every bank chunk is large: short-lived ones one after another
// (presets only, the quick kind), and 200 alive at once, in rounds in which each
// asks once and one of them for the bank. However many asked, the plug-in keeps at most four buffers, those of the
// last four calls, and their bytes are whole; bytes no longer kept are not read.
TEST(ChunkStress, TwoHundredSaversOfAFullBankLeaveAtMostFourBuffers) {
    vst2::AEffect* effect = create_effect(quiet_host);
    ASSERT_NE(effect, nullptr);
    for (vst2::int32 program = 0; program < 128; ++program) {
        dispatch(effect, vst2::effSetProgram, 0, program);
        for (vst2::int32 i = 0; i < effect->numParams; ++i)
            effect->setParameter(effect, i, static_cast<float>((program * 131 + i * 7) % 1009 + 1) / 1013.0f);
    }
    const ChunkBuffers& buffers = static_cast<Quenmira*>(effect->object)->chunk_buffers();
    const std::string bank = get_chunk(effect, false).copy();
    const std::string preset = get_chunk(effect, true).copy();
    ASSERT_GT(bank.size(), 1'000'000u);
    const auto whole = [&](const HandedOut& handed, bool preset_only) {
        const std::string& expected = preset_only ? preset : bank;
        return handed.size == expected.size() && std::memcmp(handed.data, expected.data(), expected.size()) == 0;
    };

    for (int n = 0; n < 100; ++n)
        std::thread([&] { EXPECT_TRUE(whole(get_chunk(effect, true), true)); }).join();
    EXPECT_LE(buffers.live_count(), ChunkBuffers::capacity);

    // 10,000 calls in all, or as many rounds as fit in the run time (the sanitizer
    // builds are many times slower), at least a few.
    constexpr auto savers_run_time = std::chrono::seconds(6);
    constexpr int threads = 200;
    constexpr long most_calls = 10'000;
    constexpr int fewest_rounds = 2; // each thread asks again at least once
    std::atomic<bool> more{true};
    std::atomic<int> round{0};
    std::atomic<int> kept_this_round{0};
    std::atomic<int> broken{0};
    std::vector<int> kept_per_round;
    std::size_t most_live_bytes = 0;
    std::size_t most_live_count = 0;
    const auto start = Clock::now();
    const auto end_of_round = [&]() noexcept {
        kept_per_round.push_back(kept_this_round.exchange(0));
        most_live_bytes = std::max(most_live_bytes, buffers.live_bytes());
        most_live_count = std::max(most_live_count, buffers.live_count());
        const int done = round.fetch_add(1) + 1;
        const auto elapsed = Clock::now() - start;
        more.store(done * static_cast<long>(threads) < most_calls &&
                   (done < fewest_rounds || elapsed < savers_run_time) && elapsed < time_limit);
    };
    std::barrier called(threads);
    std::barrier checked(threads, end_of_round);
    std::vector<std::thread> savers;
    for (int me = 0; me < threads; ++me) {
        savers.emplace_back([&, me] {
            while (more.load()) {
                const bool preset_only = (me + round.load()) % threads != 0;
                const HandedOut handed = get_chunk(effect, preset_only);
                called.arrive_and_wait(); // no call runs from here to the next round
                if (buffers.keeps_for_caller(handed.data)) {
                    ++kept_this_round;
                    if (!whole(handed, preset_only))
                        ++broken;
                }
                checked.arrive_and_wait();
            }
        });
    }
    for (std::thread& saver : savers)
        saver.join();

    EXPECT_GE(kept_per_round.size(), static_cast<std::size_t>(fewest_rounds)) << "rounds done within the time limit";
    for (const int kept : kept_per_round)
        EXPECT_EQ(kept, static_cast<int>(ChunkBuffers::capacity)) << "the last four calls' buffers are kept";
    EXPECT_EQ(broken.load(), 0);
    EXPECT_LE(most_live_count, ChunkBuffers::capacity);
    EXPECT_LE(most_live_bytes, bank.size() + (ChunkBuffers::capacity - 1) * preset.size());
    std::printf("%zu rounds of %d calls; at most %zu buffers, %zu bytes kept\n", kept_per_round.size(), threads,
                most_live_count, most_live_bytes);
    dispatch(effect, vst2::effClose);
}

} // namespace
} // namespace quenmira
