#pragma once
// The state shared by the plug-in object, the host-facing parameter calls and the
// editor: the host handle and the preset bank. Held through std::shared_ptr.
//
// The host calls below answer every input with a value and never throw. Parameter
// indices follow the host's rule: the signed 32-bit index is widened with its
// sign and compared unsigned with the current preset's parameter count, so
// negative indices are never valid. Each call reads the current preset once.
#include "host_services/host_services.hpp"
#include "preset_bank/preset_bank.hpp"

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
        : host_(host_services ? std::move(host_services) : std::make_unique<HostServices>())
    {
    }

    HostServices& host() const { return *host_; }
    PresetBank bank;

    // setParameter / getParameter: lock-free and allocation-free, safe on any thread.
    // A value is stored clamped into 0..1; NaN leaves the parameter as it was.
    void set_parameter(std::int32_t index, float value);
    float get_parameter(std::int32_t index) const; // 0 for an invalid index
    bool can_be_automated(std::int32_t index) const;
    // Display text of the value and name; empty for an invalid index.
    std::string parameter_display(std::int32_t index) const;
    std::string parameter_name(std::int32_t index) const;
    // effString2Parameter with the host's raw bytes (invalid UTF-8 is replaced by
    // U+FFFD before parsing). True when accepted and applied.
    bool string_to_parameter(std::int32_t index, std::string_view text);

    // Programs: indices of 128 or more, and negative ones, are ignored / empty.
    void set_program(std::int64_t index);
    std::int64_t program() const;
    // The host's raw bytes become the current preset's name, invalid UTF-8
    // replaced, otherwise unchanged.
    void set_program_name(std::string_view text);
    std::string program_name(std::int64_t index) const;
    std::string current_program_name() const;

    // effGetChunk / effSetChunk: the current preset (preset_only) or the whole bank.
    // A failed preset load is silent; a failed bank load is logged. Either way
    // nothing changes and the answer is false. Hosts may call these from several
    // threads at once (an autosave worker beside the UI thread): they take turns,
    // so a chunk read or loaded is one whole state, never a mixture of two loads.
    std::vector<char> get_chunk(bool preset_only) const;
    bool set_chunk(std::span<const char> data, bool preset_only);
    // set_chunk of a whole bank that says in `error` why a refused one does not read,
    // instead of logging it.
    bool set_bank_chunk(std::string_view chunk, std::string& error);

private:
    std::unique_ptr<HostServices> host_;
    mutable std::mutex chunk_mutex_; // never taken on the audio thread
};

// The parameter index the host's signed index stands for, when valid.
std::optional<std::size_t> host_parameter_index(std::int32_t index, std::size_t parameter_count);

// Loads the bank compiled into the plug-in. It always loads in a correct build;
// if it does not, "import bank from bytes: …" is logged and the answer is false.
bool load_default_bank(PresetBank& bank);

// A SyncState with the built-in bank loaded, or null (logged) if that failed.
std::shared_ptr<SyncState> create_sync_state(std::unique_ptr<HostServices> host = nullptr);

} // namespace quenmira
