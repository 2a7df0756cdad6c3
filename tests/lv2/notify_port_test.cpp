// The notification port: after a change of state the host cannot know of (the
// editor chose a program or a MIDI channel), the next run sends one
// state:StateChanged event, so the host counts its session as changed.
#include "lv2_instance.hpp"

#include <lv2/atom/util.h>
#include <lv2/state/state.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quenmira;
using namespace quenmira::test;

namespace {

class NotifyPort : public ::testing::Test {
protected:
    NotifyPort() { lv2::plugin_descriptor.connect_port(lv2_.handle(), lv2::notify_output_port, buffer_.data()); }

    // Runs one block with `room` bytes on the port, which the host says as the
    // size of the atom it hands over; the object types of what the plug-in wrote,
    // or "(none)" when it wrote no sequence.
    std::vector<std::string> run(std::uint32_t room) {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer_.data());
        sequence->atom.size = room;
        sequence->atom.type = lv2_.urids().map(LV2_ATOM__Chunk);
        lv2_.run(64);
        if (sequence->atom.type != lv2_.urids().map(LV2_ATOM__Sequence))
            return {"(none)"};
        std::vector<std::string> types;
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
            EXPECT_EQ(event->time.frames, 0);
            EXPECT_EQ(event->body.type, lv2_.urids().map(LV2_ATOM__Object));
            types.push_back(lv2_.urids().unmap(reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype));
        }
        return types;
    }

    Lv2Instance lv2_;
    std::vector<std::uint64_t> buffer_ = std::vector<std::uint64_t>(512);
};

} // namespace

TEST_F(NotifyPort, AChangeMadeInTheEditorIsSentOnceAsStateChanged) {
    EXPECT_TRUE(run(4096).empty()) << "an empty sequence while nothing changed";
    lv2_.plugin().host_services().update_display(); // the editor's report of its change
    EXPECT_EQ(run(4096), std::vector<std::string>{LV2_STATE__StateChanged});
    EXPECT_TRUE(run(4096).empty());
}

TEST_F(NotifyPort, ANotificationWithoutRoomWaitsForARunWithRoom) {
    lv2_.plugin().host_services().update_display();
    EXPECT_TRUE(run(sizeof(LV2_Atom_Sequence) + 8).empty());
    EXPECT_EQ(run(sizeof(LV2_Atom_Sequence) + sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body)),
              std::vector<std::string>{LV2_STATE__StateChanged});
}
