// The calls that run on the audio thread allocate nothing. The test program's
// global operator new counts the allocations made by a thread while it is asked to.
#include "bank_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size, std::size_t alignment)
{
    if (counting)
        ++allocations;
    void* memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size == 0 ? 1 : size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

namespace quenmira {
namespace {

// Runs `work` and answers how many allocations it made on this thread.
template <typename Work>
std::size_t allocations_of(Work work)
{
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations;
}

TEST(AudioThreadCalls, CountingSeesAllocations)
{
    // A direct call, which the compiler may not leave out as it may a new-expression.
    static void* volatile kept = nullptr;
    EXPECT_EQ(allocations_of([] { kept = ::operator new(16); }), 1u);
    ::operator delete(kept);
}

TEST(AudioThreadCalls, TakeAllocatesNothing)
{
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

TEST(AudioThreadCalls, ValueCallsAndNameSnapshotsAllocateNothing)
{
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
