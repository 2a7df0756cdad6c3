// Host threads, the audio thread, the editor and program changes all at once.
// Run under ThreadSanitizer too; the checks here catch lost or torn data, the
// sanitizer catches races and use after free.
#include "bank_test_support.hpp"

#include "parameters/parameter_catalogue.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quenmira {
namespace {

using Clock = std::chrono::steady_clock;
// The least counts of names and audio chunks checked at the end depend on this length.
constexpr auto run_time = std::chrono::seconds(3);

// Every value written during the run is a multiple of 1/1024 in 0..1, so any
// other value seen is a torn or invented one.
constexpr double value_step = 1.0 / 1024.0;

// Dividing by a power of two is exact, so no tolerance is needed: 0.25 gives 256 steps and passes,
// 0.3 gives about 307.2 and fails. NaN fails the range check.
bool is_written_value(double value) {
    const double steps = value / value_step;
    return value >= 0.0 && value <= 1.0 && steps == std::floor(steps);
}

// The remainder runs from 0 to 1024, so both 0 and 1 occur. A float holds each of these multiples
// exactly, so nothing is lost on the way through set_parameter.
float random_value(std::minstd_rand& random) {
    return static_cast<float>(static_cast<double>(random() % 1025) * value_step);
}

// Names written during the run: "N<seq>-" and then (seq mod 40) copies of one
// letter that also depends on seq, so a mixture of two names does not parse.
std::string make_name(unsigned seq) {
    // Number 27 gives "N27-" and 27 times 'b', as 27 mod 26 is 1. The tails run from 0 to 39
    // letters, so replacements keep changing the length.
    return "N" + std::to_string(seq) + "-" + std::string(seq % 40, static_cast<char>('a' + seq % 26));
}

// The number is read from the name and the name built again from it, so a wrong letter, a wrong
// length or a cut tail is found by one comparison.
bool is_whole_name(std::string_view name) {
    if (name.size() == 3 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true; // a name of the built-in bank
    const std::size_t dash = name.find('-');
    // A dash at position 1 would mean "N-", a name without a number.
    if (name.empty() || name[0] != 'N' || dash == std::string_view::npos || dash < 2)
        return false;
    unsigned seq = 0;
    for (const char c : name.substr(1, dash - 1)) {
        if (c < '0' || c > '9')
            return false;
        // A number too large wraps round, which is well defined for unsigned, and then fails the
        // comparison below because its digits differ.
        seq = seq * 10 + static_cast<unsigned>(c - '0');
    }
    return name == make_name(seq);
}

// The threads only count what they find, and the test checks the counters after the join. They are
// atomic because several threads add to the same one.
struct Failures {
    std::atomic<int> torn_values{0};
    std::atomic<int> torn_names{0};
    std::atomic<int> changed_snapshots{0};
};

TEST(BankStress, EveryLastWriteReachesTheAudioSideAndNothingTears) {
    const auto state = testing::drained_state();
    ASSERT_NE(state, nullptr);
    {
        std::minstd_rand random(1);
        // All slots are filled, not just the current one, because the program thread may bring up
        // any of them. A default that is no multiple of 1/1024 would otherwise be counted as torn.
        for (std::int64_t slot = 0; slot < 128; ++slot) {
            state->set_program(slot);
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(parameter_count); ++i)
                state->set_parameter(i, random_value(random));
        }
        state->set_program(0);
        testing::drain(state->bank);
    }
    // What the audio side and the editor believe the values to be. Both start from the drained
    // bank, since later changes only name the parameters that moved. Plain doubles will do: each
    // array belongs to one thread until the join.
    std::array<double, parameter_count> applied{};
    std::array<double, parameter_count> shown{};
    for (std::size_t i = 0; i < parameter_count; ++i)
        applied[i] = shown[i] = state->bank.current_preset().parameters[i].value.get();

    Failures failures;
    std::atomic<bool> stop{false};
    std::atomic<unsigned> next_name{0};
    std::atomic<long> audio_chunks{0};
    std::vector<std::thread> threads;

    for (unsigned writer = 0; writer < 2; ++writer) {
        threads.emplace_back([&, writer] {
            // Each thread has a generator and a seed of its own, as a shared generator would
            // itself be a race.
            std::minstd_rand random(10 + writer);
            while (!stop.load()) {
                const auto i = static_cast<std::int32_t>(random() % parameter_count);
                state->set_parameter(i, random_value(random));
                if (!is_written_value(state->get_parameter(static_cast<std::int32_t>(random() % parameter_count))))
                    ++failures.torn_values;
            }
        });
    }
    threads.emplace_back([&] { // host renames and name queries
        std::minstd_rand random(20);
        while (!stop.load()) {
            // The counter gives each rename a new number, and its final value tells how many
            // renames took place.
            state->set_program_name(make_name(next_name.fetch_add(1)));
            if (!is_whole_name(state->program_name(static_cast<std::int64_t>(random() % 128))))
                ++failures.torn_names;
        }
    });
    threads.emplace_back([&] { // programs, preset chunks and display texts
        std::minstd_rand random(30);
        while (!stop.load()) {
            state->set_program(static_cast<std::int64_t>(random() % 128));
            if (random() % 8 == 0) {
                // The chunk may put back values and a name that other threads have replaced in the
                // meantime. That does no harm to the checks, as these too were written during the
                // run.
                const std::vector<char> chunk = state->get_chunk(true);
                if (!state->set_chunk(chunk, true))
                    ++failures.torn_names; // a chunk of whole names always reads back
            }
            // The text is not looked at; the call is there to read a value while others write it.
            state->parameter_display(static_cast<std::int32_t>(random() % parameter_count));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    threads.emplace_back([&] { // the audio side, one take per rendered chunk
        ParameterChanges changes;
        while (!stop.load()) {
            if (state->bank.get_changed_parameters_from_processing(changes)) {
                for (std::size_t i = 0; i < parameter_count; ++i) {
                    if (!changes[i])
                        continue;
                    if (!is_written_value(*changes[i]))
                        ++failures.torn_values;
                    applied[i] = *changes[i];
                }
            }
            ++audio_chunks;
        }
    });
    threads.emplace_back([&] { // the editor: frames, gestures, and a name kept across renames
        std::minstd_rand random(40);
        ParameterChanges changes;
        // The snapshot and its copy are taken together, and the copy is what the snapshot is held
        // against after later renames.
        AtomicSharedString::Snapshot kept = state->bank.current_preset().name.load();
        std::string kept_copy = kept.str();
        while (!stop.load()) {
            if (state->bank.take_preset_list_changed()) {
                for (std::size_t slot = 0; slot < 128; ++slot) {
                    if (!is_whole_name(state->bank.preset(slot).name.load().view()))
                        ++failures.torn_names;
                }
            }
            if (state->bank.take_editor_changes(changes)) {
                for (std::size_t i = 0; i < parameter_count; ++i) {
                    if (!changes[i])
                        continue;
                    if (!is_written_value(*changes[i]))
                        ++failures.torn_values;
                    shown[i] = *changes[i];
                }
            }
            const std::size_t i = random() % parameter_count;
            const double value = random_value(random);
            state->bank.set_parameter_from_editor(i, value);
            // The editor notes its own write directly. If a host write to the same parameter comes
            // later, it has to arrive through take_editor_changes, or the last comparison fails.
            shown[i] = value;
            if (kept.view() != kept_copy)
                ++failures.changed_snapshots;
            if (random() % 64 == 0) {
                kept = state->bank.current_preset().name.load();
                kept_copy = kept.str();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    const auto end = Clock::now() + run_time;
    while (Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The flag has to be set before the joins, as the loops end on nothing else. After the joins
    // this thread may read applied and shown.
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();

    // One more audio chunk and editor frame after the last write.
    ParameterChanges changes;
    // Parameters without a change keep what was applied before, so a write reported neither here
    // nor earlier stays visible as a difference.
    if (state->bank.get_changed_parameters_from_processing(changes)) {
        for (std::size_t i = 0; i < parameter_count; ++i)
            applied[i] = changes[i].value_or(applied[i]);
    }
    if (state->bank.take_editor_changes(changes)) {
        for (std::size_t i = 0; i < parameter_count; ++i)
            shown[i] = changes[i].value_or(shown[i]);
    }

    EXPECT_EQ(failures.torn_values.load(), 0);
    EXPECT_EQ(failures.torn_names.load(), 0);
    EXPECT_EQ(failures.changed_snapshots.load(), 0);
    // Without these lower bounds, threads that hardly ran would pass with no failures counted.
    EXPECT_GT(next_name.load(), 100u);
    EXPECT_GT(audio_chunks.load(), 1000);
    // This is whichever slot the last program change chose, so a missed program change shows up as
    // wrong values too.
    const Preset& current = state->bank.current_preset();
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const double value = current.parameters[i].value.get();
        EXPECT_EQ(applied[i], value) << "audio side missed the last write of " << i;
        EXPECT_EQ(shown[i], value) << "editor missed the last write of " << i;
    }
}

} // namespace
} // namespace quenmira
