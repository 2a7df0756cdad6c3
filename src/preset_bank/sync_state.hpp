#pragma once
// The state shared by the plug-in instance, the host-facing parameter calls and the
// editor: the host services and the preset bank. Held through std::shared_ptr.
//
// The parameter and program calls below are those every format's interface maps
// onto, in plain types: indices counted from 0 (an index past the end is never
// valid), sync values 0-1, text in UTF-8. They answer every input with a value and
// never throw. Each call reads the current preset once.
#include "host_services/host_services.hpp"
#include "preset_bank/preset_bank.hpp"
#include "tuning/tuning_exchange.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenmira {

struct SyncState {
    // Without host services the plug-in runs as if no host answered.
    explicit SyncState(std::unique_ptr<HostServices> host_services = nullptr)
        : host_(host_services ? std::move(host_services) : std::make_unique<HostServices>()) {}

    HostServices& host() const { return *host_; }
    PresetBank bank;
    // The tuning the instance plays, an instance setting like the MIDI channel.
    TuningExchange tuning;

    // Lock-free and allocation-free, safe on any thread. A value is stored clamped
    // into 0..1; NaN leaves the parameter as it was.
    void set_parameter(std::size_t index, double value);
    double get_parameter(std::size_t index) const; // 0 for an invalid index
    bool can_be_automated(std::size_t index) const;
    // Display text of the value and name; empty for an invalid index.
    std::string parameter_display(std::size_t index) const;
    std::string parameter_name(std::size_t index) const;
    // Text typed in by the user (invalid UTF-8 is replaced by U+FFFD before
    // parsing). True when accepted and applied.
    bool set_parameter_text(std::size_t index, std::string_view text);

    // Programs: indices of 128 or more are ignored / empty.
    void set_program(std::size_t index);
    std::size_t program() const;
    // The text becomes the current preset's name, invalid UTF-8 replaced,
    // otherwise unchanged.
    void set_program_name(std::string_view text);
    std::string program_name(std::size_t index) const;
    std::string current_program_name() const;

    // The state text: the current preset (preset_only) or the whole bank.
    // A failed preset load is silent; a failed bank load is logged. Either way
    // nothing changes and the answer is false. Hosts may call these from several
    // threads at once (an autosave worker beside the UI thread): they take turns,
    // so a chunk read or loaded is one whole state, never a mixture of two loads.
    std::vector<char> get_chunk(bool preset_only) const;
    bool set_chunk(std::span<const char> data, bool preset_only);
    // set_chunk of a whole bank that says in `error` why a refused one does not read,
    // instead of logging it.
    bool set_bank_chunk(std::string_view chunk, std::string& error);

    // The instance's settings: saved in the bank chunk and set by loading one (a
    // bank without them gives the defaults; a setting that does not read takes its
    // default and is logged), untouched by presets and programs. Lock-free, any
    // thread: the audio thread reads the channel once per block.
    InstanceSettings instance_settings() const;
    MidiChannelSetting midi_channel() const {
        return MidiChannelSetting::from_byte(midi_channel_.load(std::memory_order_relaxed));
    }
    void set_midi_channel(MidiChannelSetting channel) {
        midi_channel_.store(channel.number(), std::memory_order_relaxed);
    }

private:
    void take_instance_settings(const InstanceSettingsRead& read);

    std::unique_ptr<HostServices> host_;
    std::atomic<std::uint8_t> midi_channel_{0}; // MidiChannelSetting::number()
    mutable std::mutex chunk_mutex_; // never taken on the audio thread
};

// Loads the bank compiled into the plug-in. It always loads in a correct build;
// if it does not, "import bank from bytes: …" is logged and the answer is false.
bool load_default_bank(PresetBank& bank);

// A SyncState with the built-in bank loaded, or null (logged) if that failed.
std::shared_ptr<SyncState> create_sync_state(std::unique_ptr<HostServices> host = nullptr);

} // namespace quenmira
