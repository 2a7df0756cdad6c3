// The preset name cell: snapshots outlive replacements, readers race writers.
#include "preset_bank/atomic_shared_string.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quenmira {
namespace {

// The snapshot is two replacements old when it is compared, so a cell that reused or freed the
// string in store would show up here. The copy is made between the stores and shares the check.
TEST(AtomicSharedString, SnapshotsKeepTheirStringAcrossReplacements) {
    AtomicSharedString name("first, long enough to live on the heap");
    AtomicSharedString::Snapshot first = name.load();
    name.store("second");
    const AtomicSharedString::Snapshot copy = first;
    name.store("third");
    EXPECT_EQ(first.view(), "first, long enough to live on the heap");
    EXPECT_EQ(copy.view(), first.view());
    EXPECT_EQ(name.load().view(), "third");

    // Only moved is read from here on, not first. The assignment that follows goes over a snapshot
    // that already holds a string, so it has to let go of one and take up the other.
    AtomicSharedString::Snapshot moved = std::move(first);
    EXPECT_EQ(moved.view(), "first, long enough to live on the heap");
    moved = name.load();
    EXPECT_EQ(moved.view(), "third");
    EXPECT_EQ(AtomicSharedString::Snapshot().view(), "");
}

// Readers compare what they see with the only strings ever written; ASan and TSan
// catch a string freed while a reader still holds it.
TEST(NameStress, ReadersRacingWritersSeeWholeStrings) {
    // Each string repeats a single letter, so a mixture of two matches none of them. Lengths 1 and
    // 15 fit the inline buffer of the common std::string implementations, 40 and 100 need the
    // heap.
    const std::vector<std::string> names = {"a", std::string(100, 'b'), std::string(15, 'c'), std::string(40, 'd')};
    AtomicSharedString name(names[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer) {
        threads.emplace_back([&, writer] {
            // The writer number shifts the sequence: at k = 0 writer 0 stores names[0] and writer
            // 1 names[1].
            for (std::size_t k = 0; !stop.load(); ++k)
                name.store(names[(k + static_cast<std::size_t>(writer)) % names.size()]);
        });
    }
    for (int reader = 0; reader < 3; ++reader) {
        threads.emplace_back([&] {
            // Taken once and kept for the whole run, while the writers replace the name many times
            // over.
            AtomicSharedString::Snapshot held = name.load();
            const std::string held_copy = held.str();
            for (int k = 0; !stop.load(); ++k) {
                const AtomicSharedString::Snapshot seen = name.load();
                if (std::find(names.begin(), names.end(), seen.view()) == names.end())
                    ++torn;
                if (held.view() != held_copy)
                    ++torn;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace quenmira
