/*
 * Gives the host the C function tables of the plug-in and its extensions, and passes their calls
 * on to the ClapPlugin behind each record. create_plugin_record makes that object and fills its
 * record; from then on the host reaches it through the record's function pointers, and the
 * extension tables through plugin_get_extension. The tables are constants shared by all instances,
 * so a callback finds its own instance through plugin_of. Pointers from the host are tested before
 * they are dereferenced here, and calls with a fixed answer need no instance.
 */
#include "clap/plugin_table.hpp"

#include "clap/clap_parameters.hpp"
#include "clap/clap_plugin.hpp"
#include "clap/plugin_descriptor.hpp"
#include "clap/quenmira_extensions.hpp"
#include "engine/noise_generator.hpp"
#include "instance/host_boundary.hpp"
#include "instance/host_text.hpp"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace quenmira::clap {

namespace {

// The one way from the C record back to the object: plugin_data must point to the ClapPlugin
// itself, as the cast from void* checks nothing. A null record gives null, which the callers test
// before use.
ClapPlugin* plugin_of(const clap_plugin* plugin) {
    return plugin == nullptr ? nullptr : static_cast<ClapPlugin*>(plugin->plugin_data);
}

// ---- clap.audio-ports: one stereo output, the main one ----------------------

std::uint32_t audio_port_count(const clap_plugin*, bool is_input) { return is_input ? 0 : 1; }

// Refuses whatever audio_port_count does not announce: any input, and any output but index 0.
bool audio_port_get(const clap_plugin*, std::uint32_t index, bool is_input, clap_audio_port_info* info) {
    if (is_input || index != 0 || info == nullptr)
        return false;
    *info = clap_audio_port_info{};
    info->id = 0;
    copy_to_host_buffer("Output", info->name, sizeof info->name);
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // With no input port there is no buffer the output could share for in-place processing.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

constexpr clap_plugin_audio_ports audio_ports{audio_port_count, audio_port_get};

// ---- clap.note-ports: one input, CLAP preferred, MIDI too -------------------

std::uint32_t note_port_count(const clap_plugin*, bool is_input) { return is_input ? 1 : 0; }

// The mirror of the audio side: only input 0 exists, in step with note_port_count.
bool note_port_get(const clap_plugin*, std::uint32_t index, bool is_input, clap_note_port_info* info) {
    if (!is_input || index != 0 || info == nullptr)
        return false;
    *info = clap_note_port_info{};
    info->id = 0;
    // A bit mask: the host may send either dialect. The preferred one names a single bit that must
    // also be set here.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copy_to_host_buffer("Notes", info->name, sizeof info->name);
    return true;
}

constexpr clap_plugin_note_ports note_ports{note_port_count, note_port_get};

// ---- clap.params ------------------------------------------------------------

std::uint32_t params_count(const clap_plugin*) { return static_cast<std::uint32_t>(PluginInstance::parameter_count()); }

// The null test must stay ahead of the lambda, which dereferences info.
bool params_get_info(const clap_plugin*, std::uint32_t index, clap_param_info* info) {
    return info != nullptr && guarded("CLAP params.get_info", false, [&] { return parameter_info(index, *info); });
}

bool params_get_value(const clap_plugin* plugin, clap_id id, double* value) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && value != nullptr && self->parameter_value(id, *value);
}

// A capacity of 0 leaves no room even for the terminating zero. Ids double as indexes here: with n
// parameters the valid ids are 0 to n - 1, and since clap_id is unsigned one comparison covers the
// range.
bool params_value_to_text(const clap_plugin*, clap_id id, double value, char* buffer, std::uint32_t capacity) {
    if (buffer == nullptr || capacity == 0 || id >= PluginInstance::parameter_count())
        return false;
    return guarded("CLAP params.value_to_text", false, [&] {
        copy_to_host_buffer(plain_to_text(id, value), buffer, capacity);
        return true;
    });
}

bool params_text_to_value(const clap_plugin*, clap_id id, const char* text, double* value) {
    if (text == nullptr || value == nullptr || id >= PluginInstance::parameter_count())
        return false;
    return guarded("CLAP params.text_to_value", false, [&] {
        const std::optional<double> plain = text_to_plain(id, text);
        // Text that does not parse leaves the host's value untouched; only the false return tells
        // of it.
        if (plain)
            *value = *plain;
        return plain.has_value();
    });
}

void params_flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out) {
    if (ClapPlugin* self = plugin_of(plugin))
        self->flush(in, out);
}

constexpr clap_plugin_params params{params_count,         params_get_info,      params_get_value,
                                    params_value_to_text, params_text_to_value, params_flush};

// ---- clap.state -------------------------------------------------------------

bool state_save(const clap_plugin* plugin, const clap_ostream* stream) {
    ClapPlugin* self = plugin_of(plugin);
    // The order of the && chain matters: the lambda dereferences both pointers, so it may run only
    // after both tests have passed.
    return self != nullptr && stream != nullptr && guarded("CLAP state.save", false, [&] { return self->save(*stream); });
}

bool state_load(const clap_plugin* plugin, const clap_istream* stream) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && stream != nullptr && guarded("CLAP state.load", false, [&] { return self->load(*stream); });
}

constexpr clap_plugin_state state{state_save, state_load};

// ---- clap.gui: the editor embedded in the host's X11 window --------------------

bool is_x11(const char* api) { return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0; }

// Embedded X11 is the only accepted combination; gui_create tests the same pair again, so a host
// that skips this question gets the same answer.
bool gui_is_api_supported(const clap_plugin*, const char* api, bool is_floating) { return is_x11(api) && !is_floating; }

bool gui_get_preferred_api(const clap_plugin*, const char** api, bool* is_floating) {
    if (api == nullptr || is_floating == nullptr)
        return false;
    *api = CLAP_WINDOW_API_X11;
    *is_floating = false;
    return true;
}

// The api and floating tests come first, so a refused request never reaches the instance and
// leaves its editor state as it was.
bool gui_create(const clap_plugin* plugin, const char* api, bool is_floating) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && is_x11(api) && !is_floating && self->gui_create();
}

void gui_destroy(const clap_plugin* plugin) {
    if (ClapPlugin* self = plugin_of(plugin))
        guarded("CLAP gui.destroy", [&] { self->gui_destroy(); });
}

// The host's factor replaces the display's from the next time the editor opens.
bool gui_set_scale(const clap_plugin* plugin, double scale) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && guarded("CLAP gui.set_scale", false, [&] { return self->instance().editor().set_scale(scale); });
}

// Both results are written only once all pointers have passed, so a false return leaves the host's
// variables alone. gui_adjust_size and gui_set_size rest on this function, which keeps the three
// in agreement.
bool gui_get_size(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) {
    ClapPlugin* self = plugin_of(plugin);
    if (self == nullptr || width == nullptr || height == nullptr)
        return false;
    const toolkit::PixelSize size = self->instance().editor().size_in_pixels();
    *width = static_cast<std::uint32_t>(size.width);
    *height = static_cast<std::uint32_t>(size.height);
    return true;
}

bool gui_can_resize(const clap_plugin*) { return false; }
bool gui_get_resize_hints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
// Whatever size the host proposes in the two variables is overwritten, not rounded or clamped.
bool gui_adjust_size(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) {
    return gui_get_size(plugin, width, height); // its one size
}
// Accepts only the size the editor already has, and changes nothing. Were that 800 by 600, a call
// with 800 and 600 would answer true and one with 801 and 600 false.
bool gui_set_size(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height) {
    std::uint32_t own_width = 0, own_height = 0;
    return gui_get_size(plugin, &own_width, &own_height) && width == own_width && height == own_height;
}

// The api test must come before window->x11 is read: the handle shares a union with those of the
// other window systems, and only the api name tells which member is valid.
bool gui_set_parent(const clap_plugin* plugin, const clap_window* window) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && window != nullptr && is_x11(window->api) &&
           guarded("CLAP gui.set_parent", false, [&] { return self->gui_set_parent(window->x11); });
}

// Transient windows and suggested titles concern floating windows, which gui_create refuses, so
// both calls do nothing.
bool gui_set_transient(const clap_plugin*, const clap_window*) { return false; }
void gui_suggest_title(const clap_plugin*, const char*) {}

bool gui_show(const clap_plugin* plugin) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && guarded("CLAP gui.show", false, [&] { return self->gui_show(); });
}

bool gui_hide(const clap_plugin* plugin) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && guarded("CLAP gui.hide", false, [&] { return self->gui_hide(); });
}

// The entries are matched by position, so their order must follow the struct's. Swapping two of
// the same signature, such as gui_show and gui_hide, would still compile.
constexpr clap_plugin_gui gui{gui_is_api_supported, gui_get_preferred_api, gui_create,      gui_destroy,
                              gui_set_scale,        gui_get_size,          gui_can_resize,  gui_get_resize_hints,
                              gui_adjust_size,      gui_set_size,          gui_set_parent,  gui_set_transient,
                              gui_suggest_title,    gui_show,              gui_hide};

// ---- latency, tail, voice info, render, noise seed ----------------------------

std::uint32_t latency_get(const clap_plugin*) { return 0; }
constexpr clap_plugin_latency latency{latency_get};

// Without an instance there is nothing left to sound, hence 0.
std::uint32_t tail_get(const clap_plugin* plugin) {
    const ClapPlugin* self = plugin_of(plugin);
    return self == nullptr ? 0 : self->tail();
}
constexpr clap_plugin_tail tail{tail_get};

bool voice_info_get(const clap_plugin*, clap_voice_info* info) {
    if (info == nullptr)
        return false;
    *info = {static_cast<std::uint32_t>(voice_count), static_cast<std::uint32_t>(voice_count), 0};
    return true;
}
constexpr clap_plugin_voice_info voice_info{voice_info_get};

// Offline rendering renders the same bits; it may simply run faster.
bool render_hard_realtime(const clap_plugin*) { return false; }
// Both known modes are accepted without storing anything, as rendering does not depend on them;
// any other value is refused.
bool render_set(const clap_plugin*, clap_plugin_render_mode mode) {
    return mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE;
}
constexpr clap_plugin_render render{render_hard_realtime, render_set};

// Reached only by hosts that ask for this plug-in's own extension; it replaces the seed given at
// creation.
void noise_seed_set(const clap_plugin* plugin, std::uint64_t seed) {
    if (ClapPlugin* self = plugin_of(plugin))
        self->instance().set_noise_seed(seed);
}
constexpr quenmira_plugin_noise_seed noise_seed{noise_seed_set};

// ---- the plug-in record ------------------------------------------------------

bool plugin_init(const clap_plugin* plugin) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr && guarded("CLAP plugin.init", false, [&] { return self->init(); });
}

// The record is a member of the ClapPlugin, so this delete ends the record too and the host's
// pointer is invalid afterwards. Deleting null does nothing, so no test is needed.
void plugin_destroy(const clap_plugin* plugin) {
    guarded("CLAP plugin.destroy", [&] { delete plugin_of(plugin); });
}

// The unnamed argument is the host's smallest block size, which is not used; only the largest is
// passed on.
bool plugin_activate(const clap_plugin* plugin, double sample_rate, std::uint32_t, std::uint32_t max_frames) {
    ClapPlugin* self = plugin_of(plugin);
    return self != nullptr &&
           guarded("CLAP plugin.activate", false, [&] { return self->activate(sample_rate, max_frames); });
}

// activate() sizes everything afresh, so there is nothing to undo.
void plugin_deactivate(const clap_plugin*) {}

// Starting and stopping need no work of their own, so a start always succeeds.
bool plugin_start_processing(const clap_plugin*) { return true; }
void plugin_stop_processing(const clap_plugin*) {}

void plugin_reset(const clap_plugin* plugin) {
    if (ClapPlugin* self = plugin_of(plugin))
        self->reset();
}

// With either pointer missing no output can be reached, so the block is answered as an error
// without touching anything.
clap_process_status plugin_process(const clap_plugin* plugin, const clap_process* process) {
    ClapPlugin* self = plugin_of(plugin);
    if (self == nullptr || process == nullptr)
        return CLAP_PROCESS_ERROR;
    return self->process(*process);
}

// Ids are compared by content, since the host's string has its own address. The returned tables
// are constants that outlive every instance, and null tells the host that an extension is not
// supported. A new extension needs its table above and a branch here.
const void* plugin_get_extension(const clap_plugin*, const char* id) {
    if (id == nullptr)
        return nullptr;
    const std::string_view asked(id);
    if (asked == CLAP_EXT_AUDIO_PORTS)
        return &audio_ports;
    if (asked == CLAP_EXT_NOTE_PORTS)
        return &note_ports;
    if (asked == CLAP_EXT_PARAMS)
        return &params;
    if (asked == CLAP_EXT_STATE)
        return &state;
    if (asked == CLAP_EXT_GUI)
        return &gui;
    if (asked == CLAP_EXT_LATENCY)
        return &latency;
    if (asked == CLAP_EXT_TAIL)
        return &tail;
    if (asked == CLAP_EXT_VOICE_INFO)
        return &voice_info;
    if (asked == CLAP_EXT_RENDER)
        return &render;
    if (asked == QUENMIRA_EXT_NOISE_SEED)
        return &noise_seed;
    return nullptr;
}

void plugin_on_main_thread(const clap_plugin* plugin) {
    if (ClapPlugin* self = plugin_of(plugin))
        guarded("CLAP plugin.on_main_thread", [&] { self->on_main_thread(); });
}

} // namespace

// Makes an instance and hands its embedded record to the host, which from then on owns both and
// gives them back through plugin_destroy. A null return means that no instance was made. plugin_of
// relies on plugin_data, which is not among the fields set here, so the constructed object has to
// bring it along.
const clap_plugin* create_plugin_record(const clap_host* host) {
    return guarded("CLAP plug-in creation", static_cast<const clap_plugin*>(nullptr), [host]() -> const clap_plugin* {
        std::unique_ptr<ClapPlugin> plugin = ClapPlugin::create(host, random_seed());
        if (!plugin)
            return nullptr;
        // The record lives inside the object, so the pointer stays valid after the unique_ptr
        // gives up ownership.
        clap_plugin* record = plugin->record();
        record->desc = &plugin_descriptor();
        record->init = plugin_init;
        record->destroy = plugin_destroy;
        record->activate = plugin_activate;
        record->deactivate = plugin_deactivate;
        record->start_processing = plugin_start_processing;
        record->stop_processing = plugin_stop_processing;
        record->reset = plugin_reset;
        record->process = plugin_process;
        record->get_extension = plugin_get_extension;
        record->on_main_thread = plugin_on_main_thread;
        // Ownership is given up last: until this line, leaving the function early would still
        // destroy the instance.
        plugin.release();
        return record;
    });
}

} // namespace quenmira::clap
