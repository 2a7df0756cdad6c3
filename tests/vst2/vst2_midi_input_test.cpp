// The host's event list as effProcessEvents hands it over: every MIDI event reaches
// the engine in list order, whatever the list's length; the rest is skipped.
#include "vst2/vst2_midi_input.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace quenmira;

namespace {

vst2::VstMidiEvent midi(unsigned char status, unsigned char key, unsigned char velocity, vst2::int32 delta = 0) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof(event);
    event.deltaFrames = delta;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(key);
    event.midiData[2] = static_cast<char>(velocity);
    return event;
}

// A host event list of any length (hosts allocate numEvents entries behind the
// declared two); a null event pointer stands for an entry the host left empty.
struct EventList {
    explicit EventList(std::vector<vst2::VstMidiEvent> midi_events, std::vector<bool> present = {})
        : events(std::move(midi_events)) {
        storage.resize(sizeof(vst2::VstEvents) + events.size() * sizeof(vst2::VstEvent*));
        auto* list = reinterpret_cast<vst2::VstEvents*>(storage.data());
        list->numEvents = static_cast<vst2::int32>(events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            const bool here = i >= present.size() || present[i];
            list->events[i] = here ? reinterpret_cast<vst2::VstEvent*>(&events[i]) : nullptr;
        }
    }
    const vst2::VstEvents* get() const { return reinterpret_cast<const vst2::VstEvents*>(storage.data()); }

    std::vector<vst2::VstMidiEvent> events;
    std::vector<unsigned char> storage;
};

class Vst2MidiInput : public ::testing::Test {
protected:
    // Delivers the list and renders one chunk, after which its events have acted.
    void deliver(const vst2::VstEvents* events) {
        send_midi_events(events, *instance);
        render_chunk();
    }
    void render_chunk() {
        float left[16], right[16];
        instance->render(left, right, 0, 16);
    }
    const Voice& voice(std::size_t key) const { return instance->engine().voices()[key]; }

    std::unique_ptr<PluginInstance> instance = PluginInstance::create(nullptr, 1);
};

} // namespace

TEST_F(Vst2MidiInput, EveryEventOfALongListActsInListOrder) {
    std::vector<vst2::VstMidiEvent> events;
    for (unsigned char key = 0; key < 100; ++key)
        events.push_back(midi(0x90, key, 100));
    events.push_back(midi(0x80, 50, 0));
    deliver(EventList(events).get());
    EXPECT_TRUE(voice(0).key_pressed);
    EXPECT_TRUE(voice(99).key_pressed);
    EXPECT_FALSE(voice(50).key_pressed) << "the note-off came after its note-on";
    EXPECT_TRUE(voice(50).active);
}

TEST_F(Vst2MidiInput, SkipsNullEntriesOtherEventTypesAndANullList) {
    vst2::VstMidiEvent sysex = midi(0x90, 61, 100);
    sysex.type = vst2::kVstSysExType;
    deliver(nullptr);
    deliver(
        EventList({midi(0x90, 60, 100), sysex, midi(0x90, 62, 100), midi(0x90, 63, 100)}, {true, true, false, true})
            .get());
    EXPECT_TRUE(voice(60).active);
    EXPECT_FALSE(voice(61).active) << "a sysex event is not a note";
    EXPECT_FALSE(voice(62).active) << "its entry was null";
    EXPECT_TRUE(voice(63).active) << "events after a null entry still arrive";
}

TEST_F(Vst2MidiInput, TheThreeBytesAndTheDeltaFramesArriveAsSent) {
    deliver(EventList({midi(0x90, 60, 127), midi(0x90, 64, 64), midi(0x91, 65, 100), midi(0x90, 66, 100, 5)}).get());
    EXPECT_EQ(voice(60).velocity, 1.0);
    EXPECT_EQ(voice(64).velocity, 64.0 / 127.0);
    EXPECT_TRUE(voice(65).active) << "channel 2, heard in omni";
    EXPECT_FALSE(voice(66).active) << "due at frame 5, after the first chunk began";
    render_chunk();
    EXPECT_TRUE(voice(66).active);
}
