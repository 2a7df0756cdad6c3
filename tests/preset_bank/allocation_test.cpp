// The calls that run on the audio thread allocate nothing: the test program's
// allocation functions (support/allocation_counter.cpp) count a thread's allocations
// while it asks them to.
#include "bank_test_support.hpp"
#include "support/allocation_counter.hpp"

#include <gtest/gtest.h>

namespace quenmira {
namespace {

// Runs `work` and answers how many allocations it made on this thread.
template <typename Work>
std::size_t allocations_of(Work work) {
    const long before = test::counted_allocations.load();
    test::count_allocations(true);
    work();
    test::count_allocations(false);
    return static_cast<std::size_t>(test::counted_allocations.load() - before);
}

TEST(AudioThreadCalls, CountingSeesAllocations) {
    // A direct call, which the compiler may not leave out as it may a new-expression.
    static void* volatile kept = nullptr;
    // At least one: the operator and the malloc it calls may both count.
    EXPECT_GE(allocations_of([] { kept = ::operator new(16); }), 1u);
    ::operator delete(kept);
}

TEST(AudioThreadCalls, TakeAllocatesNothing) {
    auto state = create_sync_state();
    ASSERT_NE(state, nullptr);
    ParameterChanges changes;
    bool full = false;
    bool single = false;
    bool empty = true;
    const std::size_t count = allocations_of([&] {
        full = state->bank.get_changed_parameters_from_processing(changes);
        state->set_parameter(3, 0.25f);
        single = state->bank.get_changed_parameters_from_processing(changes);
        empty = state->bank.get_changed_parameters_from_processing(changes);
    });
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(full);
    EXPECT_TRUE(single);
    EXPECT_EQ(changes[3], 0.25) << "the empty take leaves the last result alone";
    EXPECT_FALSE(empty);
}

TEST(AudioThreadCalls, ValueCallsAndNameSnapshotsAllocateNothing) {
    auto state = create_sync_state();
    float read = 0.0f;
    bool automatable = false;
    std::size_t name_length = 0;
    const std::size_t count = allocations_of([&] {
        state->set_parameter(10, 0.5f);
        read = state->get_parameter(10);
        automatable = state->can_be_automated(10);
        const AtomicSharedString::Snapshot name = state->bank.current_preset().name.load();
        name_length = name.view().size();
    });
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(read, 0.5f);
    EXPECT_TRUE(automatable);
    EXPECT_EQ(name_length, 3u);
}

} // namespace
} // namespace quenmira
