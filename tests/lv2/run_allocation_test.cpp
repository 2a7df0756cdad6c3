// run() allocates nothing: port changes, notes and tempo events in the same
// blocks, counted through the replaced allocation functions on the rendering thread.
#include "lv2_instance.hpp"
#include "support/allocation_counter.hpp"

#include <gtest/gtest.h>

using namespace quenmira::test;

TEST(Lv2Run, AllocatesNothing) {
    Lv2Instance instance;
    instance.run(512); // the built-in bank's first take
    count_allocations(true);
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
    count_allocations(false);
    EXPECT_EQ(counted_allocations.load(), 0);
}
