// run() allocates nothing: port changes, notes, tempo events and notifications in
// the same blocks, counted through the replaced allocation functions on the
// rendering thread.
#include "lv2_instance.hpp"
#include "support/allocation_counter.hpp"

#include <lv2/atom/atom.h>

#include <gtest/gtest.h>

#include <vector>

using namespace quenmira::test;

TEST(Lv2Run, AllocatesNothing) {
    Lv2Instance instance;
    std::vector<std::uint64_t> notifications(512);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(notifications.data());
    quenmira::lv2::plugin_descriptor.connect_port(instance.handle(), quenmira::lv2::notify_output_port, sequence);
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
        if (block % 8 == 0)
            instance.plugin().host_services().update_display(); // a change in the editor
        sequence->atom.size = static_cast<std::uint32_t>(notifications.size() * sizeof(std::uint64_t));
        instance.run(512);
    }
    count_allocations(false);
    EXPECT_EQ(counted_allocations.load(), 0);
}
