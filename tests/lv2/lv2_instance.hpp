#pragma once
// An LV2 instance made straight from the descriptors, in this process, with a
// urid map and every port connected: for tests that look inside the wrapper.
#include "host/lv2_test_host.hpp"
#include "lv2/descriptors.hpp"
#include "lv2/lv2_plugin.hpp"
#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"
#include "preset_bank/sync_state.hpp"

#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quenmira::test {

class Lv2Instance {
public:
    Lv2Instance() {
        handle_ = lv2::plugin_descriptor.instantiate(&lv2::plugin_descriptor, 44100.0, "", features_.data());
        const auto& parameters = plugin().shared_sync()->bank.current_preset().parameters;
        for (std::size_t i = 0; i < lv2::control_port_count; ++i) {
            controls_[i] = lv2::port_value_from_sync(i, parameters[i].value.get());
            lv2::plugin_descriptor.connect_port(handle_, lv2::control_port(i), &controls_[i]);
        }
        lv2::plugin_descriptor.connect_port(handle_, lv2::left_output_port, left_.data());
        lv2::plugin_descriptor.connect_port(handle_, lv2::right_output_port, right_.data());
        lv2::plugin_descriptor.connect_port(handle_, lv2::event_input_port, events_.data());
        lv2_atom_forge_init(&forge_, urids_.map_feature());
        clear_events();
    }
    ~Lv2Instance() { lv2::plugin_descriptor.cleanup(handle_); }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    lv2::Lv2Plugin& plugin() const { return *static_cast<lv2::Lv2Plugin*>(handle_); }
    void* handle() const { return handle_; }
    SyncState& sync() const { return *plugin().shared_sync(); }
    // The control port of parameter `index`.
    float& control(std::size_t index) { return controls_.at(index); }
    UridMap& urids() { return urids_; }

    // The events of the next run; frames in increasing order.
    void clear_events() {
        lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(events_.data()),
                                  events_.size() * sizeof events_[0]);
        lv2_atom_forge_sequence_head(&forge_, &sequence_, 0);
    }
    void add_midi(std::int64_t frame, std::uint8_t status, std::uint8_t key, std::uint8_t velocity) {
        const std::uint8_t bytes[3] = {status, key, velocity};
        lv2_atom_forge_frame_time(&forge_, frame);
        lv2_atom_forge_atom(&forge_, 3, midi_event_);
        lv2_atom_forge_write(&forge_, bytes, 3);
    }
    void add_tempo(std::int64_t frame, float beats_per_minute) {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge_, frame);
        lv2_atom_forge_object(&forge_, &object, 0, position_);
        lv2_atom_forge_key(&forge_, beats_per_minute_);
        lv2_atom_forge_float(&forge_, beats_per_minute);
        lv2_atom_forge_pop(&forge_, &object);
    }
    // Runs up to 512 frames with the events added since the last clear.
    void run(std::uint32_t frames) { lv2::plugin_descriptor.run(handle_, frames); }
    // The event port reads `sequence` (a host's own buffer) from now on.
    void connect_events(const void* sequence) {
        lv2::plugin_descriptor.connect_port(handle_, lv2::event_input_port, const_cast<void*>(sequence));
    }
    // The outputs of the last run; fill_outputs() marks every frame beforehand, so
    // a frame run() leaves unwritten shows.
    const std::array<float, 512>& left() const { return left_; }
    const std::array<float, 512>& right() const { return right_; }
    void fill_outputs(float value) {
        left_.fill(value);
        right_.fill(value);
    }

private:
    UridMap urids_;
    LV2_Feature map_feature_{LV2_URID__map, urids_.map_feature()};
    std::array<const LV2_Feature*, 2> features_{&map_feature_, nullptr};
    void* handle_ = nullptr;
    std::array<float, lv2::control_port_count> controls_{}; // by parameter index
    std::array<float, 512> left_{}, right_{};
    std::vector<std::uint64_t> events_ = std::vector<std::uint64_t>(4096);
    // Mapped once: adding events maps nothing, so a test can count allocations.
    LV2_URID midi_event_ = urids_.map(LV2_MIDI__MidiEvent);
    LV2_URID position_ = urids_.map(LV2_TIME__Position);
    LV2_URID beats_per_minute_ = urids_.map(LV2_TIME__beatsPerMinute);
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame sequence_{};
};

} // namespace quenmira::test
