#pragma once
// One LV2 instance: the format-neutral instance behind LV2's ports, events and
// state; the editor the UI opens (through instance-access) shares its state.
// run() takes the control ports the host changed as a VST 2.4 host's
// setParameter does, hands MIDI and tempo from the event port on at their
// frames (reading the host's sequence no further than its size goes), and
// renders the block in parts between tempo changes. Nothing in run() allocates
// or locks. A change of state the host cannot know of (made in the editor) goes
// out on the notification port as a state:StateChanged event.
//
// The Scala scale is a patch:writable path: run() hands a patch:Set of it to the
// host's worker, whose thread reads the file (never the audio thread); with no
// worker offered, the property is not heard. A patch:Get, and each scale loaded,
// is answered with a patch:Set of the path on the notification port. The worker
// also writes to the logs what the audio thread noted about MIDI tuning messages.
#include "instance/plugin_instance.hpp"
#include "lv2/lv2_host_services.hpp"
#include "lv2/urids.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quenmira::lv2 {

class Lv2Plugin {
public:
    // Null when the host offers no urid:map (said in the plug-in's log and the
    // host's), or the built-in bank does not load.
    static std::unique_ptr<Lv2Plugin> create(double sample_rate, const LV2_Feature* const* features,
                                             std::uint64_t noise_seed);
    ~Lv2Plugin();
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    void connect_port(std::uint32_t port, void* data);
    // A host activates an instance before its first run and again after each
    // deactivation: the audio path starts afresh, as on VST 2.4 resume.
    void activate();
    void run(std::uint32_t frames);

    // The worker's two halves: work() on the host's worker thread, work_response()
    // in the audio thread's turn.
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, std::uint32_t size,
                           const void* data);
    LV2_Worker_Status work_response(std::uint32_t size, const void* data);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) const;
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    std::shared_ptr<SyncState> shared_sync() const { return instance_->shared_sync(); }
    Lv2HostServices& host_services() { return host_; }
    const AudioEngine& engine() const { return instance_->engine(); }

private:
    Lv2Plugin(std::unique_ptr<PluginInstance> instance, Lv2HostServices& host, const LV2_URID_Map& map,
              LV2_Log_Log* log, const LV2_Worker_Schedule* worker, double sample_rate);

    void take_port_changes();
    void expect_current_port_values();
    void read_event(const LV2_Atom_Event& event, std::uint32_t frames, std::uint32_t& rendered);
    void read_tempo(const LV2_Atom_Object& position);
    void read_patch(const LV2_Atom_Object& message);
    void write_scale_path();
    void schedule_message_note();
    void render(std::uint32_t from, std::uint32_t to);
    void write_notifications();
    void log_to_host(std::string_view message) const;

    std::unique_ptr<PluginInstance> instance_;
    Lv2HostServices& host_;
    Urids urids_;
    LV2_Log_Log* host_log_;
    const LV2_Worker_Schedule* worker_;

    // The scale path loaded last, as the audio thread answers patch:Get with it.
    static constexpr std::size_t max_path_bytes = 4096;
    std::array<char, max_path_bytes> scale_path_{};
    std::uint32_t scale_path_bytes_ = 0;
    bool scale_path_due_ = false; // a patch:Set of it is owed to the host
    // A request to the worker: its kind's tag byte, then a path for a scale.
    std::array<char, max_path_bytes + 1> request_{};
    bool note_request_pending_ = false; // the worker has yet to log a message note

    std::array<const float*, parameter_count> controls_{}; // by parameter index; null: not connected
    std::array<float, parameter_count> port_values_{};     // as run() last saw them
    float* left_ = nullptr;
    float* right_ = nullptr;
    const LV2_Atom_Sequence* events_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;
    LV2_Atom_Forge forge_{};
};

} // namespace quenmira::lv2
