#pragma once
// A small LV2 host for tests, built on lilv as hosts are: it finds the plug-in
// in the built bundle, instantiates it with urid:map and log:log, connects every
// port, sends MIDI and time:Position atoms at their frames, renders, saves and
// restores state through lilv, and opens the plug-in's X11 UI in a window of its
// own, recording what the UI writes and touches.
#include "host/test_host.hpp"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdarg>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenmira::test {

// urid:map and urid:unmap over one table.
class UridMap {
public:
    UridMap();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* map_feature() { return &map_; }
    LV2_URID_Unmap* unmap_feature() { return &unmap_; }

private:
    mutable std::mutex mutex_;
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

struct StateDeleter {
    void operator()(LilvState* state) const { lilv_state_free(state); }
};
using StatePointer = std::unique_ptr<LilvState, StateDeleter>;

struct NodeDeleter {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

struct StateProperty {
    LV2_URID type = 0;
    std::string bytes;
};
using StateProperties = std::map<std::string, StateProperty>;

struct PortWrite {
    std::uint32_t port;
    float value;
};
struct PortTouch {
    std::uint32_t port;
    bool grabbed;
};

class Lv2TestHost {
public:
    // The world sees the built bundle and the installed LV2 specifications only,
    // never a Quenmira installed in ~/.lv2.
    Lv2TestHost();
    ~Lv2TestHost();
    Lv2TestHost(const Lv2TestHost&) = delete;
    Lv2TestHost& operator=(const Lv2TestHost&) = delete;

    LilvWorld* world() const { return world_; }
    // Null (with error()) when the bundle does not hold the plug-in.
    const LilvPlugin* plugin() const { return plugin_; }
    const std::string& error() const { return error_; }

    // Instantiates and activates with every control port at its default.
    bool instantiate(double sample_rate = 44100.0);
    LilvInstance* instance() const { return instance_; }

    void set_control(std::uint32_t port, float value) { controls_.at(port) = value; }
    float control(std::uint32_t port) const { return controls_.at(port); }
    std::uint32_t port_index(const char* symbol) const;

    // Queued for the next run(), sent in frame order.
    void send_midi(std::int64_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // A time:Position holding only time:beatsPerMinute, as a float atom.
    void send_tempo(std::int64_t frame, float beats_per_minute);
    // An atom of any type, for tests of what the plug-in must ignore.
    void send_atom(std::int64_t frame, LV2_URID type, const std::vector<std::uint8_t>& body);
    // patch:Set of `property` to an atom:Path, and patch:Get of it.
    void send_patch_set(std::int64_t frame, const char* property, const std::string& path);
    void send_patch_get(std::int64_t frame, const char* property);
    // Before instantiate(): offer no work:schedule, as some hosts do not.
    void withhold_worker() { features_ = {&map_feature_, &unmap_feature_, &log_feature_, nullptr}; }
    // The paths of the patch:Set messages the plug-in sent since the last call.
    std::vector<std::string> take_patch_paths();
    StereoBlock run(std::uint32_t frames);
    // The types (URIs) of the objects the plug-in sent on its output event ports
    // in the runs since the last call, in order.
    std::vector<std::string> take_notifications();

    // lilv_state_new_from_instance with the control ports' values.
    StatePointer save_state();
    // lilv_state_restore, setting the control ports as the state says.
    void restore_state(const LilvState& state);
    // The state as a host keeps it with a project: state.ttl in `directory`.
    // (A file, not lilv's string form, whose writer grows its buffer by every
    // piece: a megabyte of bank takes minutes under AddressSanitizer.)
    bool save_state_file(const LilvState& state, const std::string& directory);
    StatePointer load_state_file(const std::string& directory);
    // The plug-in's own save and restore through its state interface, with the
    // properties by key URI: what a host stores, byte for byte.
    StateProperties save_properties();
    int restore_properties(const StateProperties& properties);

    UridMap& urids() { return urids_; }
    // What the plug-in wrote to the host's log:log.
    std::vector<std::string> log_messages() const;

    // The plug-in's UI in `parent` (an X11 window id), with ui:resize and ui:touch
    // when `offer_touch`. False when it cannot be found or instantiated.
    bool open_ui(std::uint32_t parent, bool offer_touch = true);
    // One idle call, as a host makes on its UI thread; its answer.
    int ui_idle();
    void close_ui();
    std::uint32_t ui_window() const;
    std::vector<PortWrite> ui_writes() const { return ui_writes_; }
    std::vector<PortTouch> ui_touches() const { return ui_touches_; }
    std::optional<std::pair<int, int>> ui_size() const { return ui_size_; }

private:
    struct Event {
        std::int64_t frame;
        LV2_URID type;
        std::vector<std::uint8_t> body;
        bool tempo;
        float beats_per_minute;
    };
    void forge_events();
    void read_notifications();
    // The work the plug-in scheduled in the last run, done as a host's worker
    // thread does it, and the responses handed back before the next run.
    void do_scheduled_work();
    static LV2_Worker_Status schedule_work(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data);
    void apply_ui_write(std::uint32_t port, float value);

    static void ui_write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                         const void* buffer);
    static int ui_resize(LV2UI_Feature_Handle handle, int width, int height);
    static void ui_touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed);
    static int log_printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int log_vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);

    UridMap urids_;
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::string error_;

    LV2_Log_Log log_{};
    std::vector<std::string> log_messages_;
    LV2_Feature map_feature_{};
    LV2_Feature unmap_feature_{};
    LV2_Feature log_feature_{};
    LV2_Worker_Schedule schedule_{};
    LV2_Feature worker_feature_{};
    std::vector<const LV2_Feature*> features_;
    std::vector<std::string> scheduled_, responses_;
    std::vector<std::string> patch_paths_;

    std::vector<float> controls_;
    std::vector<float> left_, right_;
    std::vector<std::uint64_t> event_buffer_; // 8-byte aligned atoms
    std::vector<std::uint64_t> output_buffer_;
    std::vector<std::string> notifications_;
    std::vector<Event> pending_;

    void* ui_library_ = nullptr;
    const LV2UI_Descriptor* ui_descriptor_ = nullptr;
    LV2UI_Handle ui_ = nullptr;
    LV2UI_Widget ui_widget_ = nullptr;
    const LV2UI_Idle_Interface* ui_idle_ = nullptr;
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    std::vector<PortWrite> ui_writes_;
    std::vector<PortTouch> ui_touches_;
    std::optional<std::pair<int, int>> ui_size_;
};

// The built bundle's directory and its parent (what LV2_PATH names).
std::string built_lv2_bundle();
std::string built_lv2_path();

} // namespace quenmira::test
