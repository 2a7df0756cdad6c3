// run() allocates nothing: port changes, notes and tempo events in the same
// blocks, counted through a replaced operator new on the rendering thread.
#include "lv2_instance.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
long counted_allocations = 0;

void* allocate(std::size_t size)
{
    if (counting)
        ++counted_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace quenmira::test;

TEST(Lv2Run, AllocatesNothing)
{
    Lv2Instance instance;
    instance.run(512);  // the built-in bank's first take
    counting = true;
    for (int block = 0; block < 64; ++block) {
        instance.clear_events();
        instance.add_tempo(0, 100.0f + static_cast<float>(block));
        instance.add_midi(block % 512, 0x90, static_cast<std::uint8_t>(40 + block % 40), 100);
        instance.add_tempo(300, 130.0f);
        instance.add_midi(400, 0x80, static_cast<std::uint8_t>(40 + (block + 20) % 40), 0);
        instance.control(0) = static_cast<float>(-(block % 20));
        instance.control(7) = (block % 2 == 0) ? 2.0f : 0.5f;
        instance.control(59) = static_cast<float>(block % 33);
        instance.run(512);
    }
    counting = false;
    EXPECT_EQ(counted_allocations, 0);
}
