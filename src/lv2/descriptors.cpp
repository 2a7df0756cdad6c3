/*
 * These callbacks cast the host's opaque handle back to the Lv2Plugin or Lv2Ui behind it and pass
 * the call on. The instantiate functions release a unique_ptr into that handle and the cleanup
 * functions delete it, so the host holds the object in between. Creation, state, work and idle
 * calls go through guarded with the answer to give on failure; the others, run among them, go
 * straight to the object.
 */
#include "lv2/descriptors.hpp"

#include "engine/noise_generator.hpp"
#include "instance/host_boundary.hpp"
#include "lv2/lv2_plugin.hpp"
#include "lv2/lv2_ui.hpp"
#include "lv2/plugin_identity.hpp"

#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>

namespace quenmira::lv2 {

namespace {

Lv2Plugin& plugin_of(LV2_Handle instance) { return *static_cast<Lv2Plugin*>(instance); }
Lv2Ui& ui_of(LV2UI_Handle handle) { return *static_cast<Lv2Ui*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double sample_rate, const char*, const LV2_Feature* const* features) {
    // create() gives an empty pointer when the host offers no urid:map; release() then yields the
    // null handle that tells the host instantiation failed.
    return guarded("LV2 instantiate", LV2_Handle{nullptr},
                   [&]() -> LV2_Handle { return Lv2Plugin::create(sample_rate, features, random_seed()).release(); });
}

void connect_port(LV2_Handle instance, std::uint32_t port, void* data) {
    plugin_of(instance).connect_port(port, data);
}

void activate(LV2_Handle instance) { plugin_of(instance).activate(); }

void run(LV2_Handle instance, std::uint32_t frames) { plugin_of(instance).run(frames); }

// Nothing to stop here: activate() resets the instance before it runs again.
void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle instance) { delete static_cast<Lv2Plugin*>(instance); }

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
                      const LV2_Feature* const*) {
    return guarded("LV2 state save", LV2_STATE_ERR_UNKNOWN, [&] { return plugin_of(instance).save(store, handle); });
}

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         std::uint32_t, const LV2_Feature* const*) {
    return guarded("LV2 state restore", LV2_STATE_ERR_UNKNOWN,
                   [&] { return plugin_of(instance).restore(retrieve, handle); });
}

const LV2_State_Interface state_interface{save, restore};

LV2_Worker_Status work(LV2_Handle instance, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       std::uint32_t size, const void* data) {
    return guarded("LV2 worker", LV2_WORKER_ERR_UNKNOWN,
                   [&] { return plugin_of(instance).work(respond, handle, size, data); });
}

// Called in the audio thread's turn, without guarded: the instance only sets flags and copies into
// fixed arrays here, so nothing throws.
LV2_Worker_Status work_response(LV2_Handle instance, std::uint32_t size, const void* data) {
    return plugin_of(instance).work_response(size, data);
}

// The null entry is the optional end_run, so the host makes no call at the end of a run.
const LV2_Worker_Interface worker_interface{work, work_response, nullptr};

const void* extension_data(const char* uri) {
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state_interface;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker_interface;
    return nullptr;
}

LV2UI_Handle instantiate_ui(const LV2UI_Descriptor*, const char* plugin, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    // Checked before anything is built: the editor belongs to this plug-in's URI alone, and its
    // widget is handed back through the pointer.
    if (plugin == nullptr || std::strcmp(plugin, plugin_uri) != 0 || widget == nullptr) {
        return nullptr;
    }
    return guarded("LV2 editor", LV2UI_Handle{nullptr}, [&]() -> LV2UI_Handle {
        // The unique_ptr owns the editor until release(), so an exception from widget() still
        // destroys it.
        std::unique_ptr<Lv2Ui> ui = Lv2Ui::create(write, controller, features);
        if (ui) {
            *widget = ui->widget();
        }
        return ui.release();
    });
}

void cleanup_ui(LV2UI_Handle handle) { delete static_cast<Lv2Ui*>(handle); }

void port_event(LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                const void* buffer) {
    ui_of(handle).port_event(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) {
    // A non-zero answer tells the host the UI has closed, so a failed idle() ends the calls.
    return guarded("LV2 editor idle", 1, [&] { return ui_of(handle).idle(); });
}

const LV2UI_Idle_Interface idle_interface{idle};

const void* ui_extension_data(const char* uri) {
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle_interface : nullptr;
}

} // namespace

// A const object is local to its file by default; the header's extern declaration lets the entry
// points link to it.
const LV2_Descriptor plugin_descriptor{plugin_uri, instantiate, connect_port, activate,
                                       run,        deactivate,  cleanup,      extension_data};

const LV2UI_Descriptor ui_descriptor{ui_uri, instantiate_ui, cleanup_ui, port_event, ui_extension_data};

} // namespace quenmira::lv2
