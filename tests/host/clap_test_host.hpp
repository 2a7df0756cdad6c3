#pragma once
// A small CLAP host for tests: loads a .clap with dlopen, reads clap_entry and the
// plug-in factory, creates and drives one instance as a host would, and records
// what the plug-in sends back (output events, log messages, host requests).
#include "clap/clap_abi.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace quenmira::test {

// Events of any type, kept as their bytes (CLAP events are flat).
class ClapEventList {
public:
    void add(const clap_event_header& event);
    std::size_t size() const { return events_.size(); }
    const clap_event_header& at(std::size_t index) const {
        return *reinterpret_cast<const clap_event_header*>(events_[index].data());
    }
    template <class Event>
    const Event& as(std::size_t index) const {
        return reinterpret_cast<const Event&>(at(index));
    }
    // The events of one type, in order.
    template <class Event>
    std::vector<Event> of_type(std::uint16_t type) const {
        std::vector<Event> found;
        for (std::size_t i = 0; i < size(); ++i)
            if (at(i).space_id == CLAP_CORE_EVENT_SPACE_ID && at(i).type == type)
                found.push_back(as<Event>(i));
        return found;
    }
    void clear() { events_.clear(); }

    const clap_input_events* input() const;
    const clap_output_events* output();

private:
    std::vector<std::vector<std::uint64_t>> events_; // 8-byte aligned copies
    mutable clap_input_events input_{};
    clap_output_events output_{};
};

clap_event_note clap_note(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity = 0.0,
                          std::int32_t note_id = -1, std::int16_t channel = 0);
clap_event_param_value clap_param_value(std::uint32_t time, clap_id id, double value);
clap_event_midi clap_midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
// A system exclusive event over `bytes`, which must outlive it.
clap_event_midi_sysex clap_sysex(std::uint32_t time, const std::vector<std::uint8_t>& bytes);

struct ClapBlock {
    std::vector<float> left;
    std::vector<float> right;
    ClapEventList out;
    clap_process_status status = CLAP_PROCESS_ERROR;
};

class ClapTestHost {
public:
    ClapTestHost();
    ~ClapTestHost();
    ClapTestHost(const ClapTestHost&) = delete;
    ClapTestHost& operator=(const ClapTestHost&) = delete;

    // dlopen, clap_entry, version check, init, the plug-in factory. False with error().
    bool load(const std::string& path);
    const std::string& error() const { return error_; }
    const clap_plugin_factory& factory() const { return *factory_; }

    // create_plugin + init. False (with error()) when either refuses.
    bool create(const char* plugin_id);
    const clap_plugin& plugin() const { return *plugin_; }
    template <class Extension>
    const Extension* extension(const char* id) const {
        return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
    }

    bool activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames);
    void deactivate();
    // One block of `frames` with the events given (sorted by time).
    ClapBlock process(std::uint32_t frames, const ClapEventList& events = {});
    // The whole of the plug-in's state, written through a stream that takes at
    // most `piece` bytes per call; empty when save refused.
    std::vector<char> save_state(std::size_t piece = SIZE_MAX);
    // Loads `bytes` through a stream that gives at most `piece` bytes per call.
    bool load_state(const std::vector<char>& bytes, std::size_t piece = SIZE_MAX);

    // destroy, deinit and dlclose (also by the destructor).
    void unload();

    // What the plug-in asked of the host.
    std::vector<std::string> log_messages() const;
    std::vector<std::string> asked_extensions() const;
    bool called_host_during_create() const { return called_during_create_; }
    int flush_requests() const { return flush_requests_.load(); }
    int callback_requests() const { return callback_requests_.load(); }
    int marked_dirty() const { return marked_dirty_; }
    int value_rescans() const { return value_rescans_; }
    // Answers a request_callback, as a host's main thread does.
    void run_main_thread_callback() { plugin_->on_main_thread(plugin_); }

private:
    static const void* host_get_extension(const clap_host* host, const char* id);
    static void host_request(const clap_host*) {}
    static void host_request_callback(const clap_host* host);
    static void host_log(const clap_host* host, clap_log_severity severity, const char* message);

    void* library_ = nullptr;
    const clap_plugin_entry* entry_ = nullptr;
    const clap_plugin_factory* factory_ = nullptr;
    const clap_plugin* plugin_ = nullptr;
    bool active_ = false;
    bool creating_ = false;
    bool called_during_create_ = false;
    clap_host host_{};
    clap_host_log log_{};
    clap_host_params params_{};
    clap_host_state state_{};
    std::atomic<int> flush_requests_{0};
    std::atomic<int> callback_requests_{0};
    int marked_dirty_ = 0;
    int value_rescans_ = 0;
    std::int64_t steady_time_ = 0;
    std::string error_;
    mutable std::mutex mutex_;
    std::vector<std::string> log_messages_;
    std::vector<std::string> asked_;
};

// Path of the built quenmira.clap.
std::string built_clap_path();

} // namespace quenmira::test
