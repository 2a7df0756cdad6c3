#include "lv2/lv2_plugin.hpp"

#include "instance/host_boundary.hpp"
#include "lv2/atom_reader.hpp"
#include "lv2/parameter_ports.hpp"
#include "lv2/plugin_identity.hpp"
#include "lv2/plugin_state.hpp"

#include <lv2/core/lv2_util.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace quenmira::lv2 {

namespace {

// The kinds of request to the worker, as the first byte of its data.
constexpr char scale_request = 'S'; // then the path
constexpr char note_request = 'N';

// An instance refused before it exists: said in the plug-in's log, and in the
// host's when it offers one. Without urid:map there is no URID for log:Error, so
// the host's log gets the message with type 0 (no URID).
void log_refusal(std::string_view message, const LV2_Feature* const* features) {
    log_without_instance(message);
    if (const auto* host_log = static_cast<const LV2_Log_Log*>(lv2_features_data(features, LV2_LOG__log))) {
        host_log->printf(host_log->handle, 0, "Quenmira: %.*s\n", static_cast<int>(message.size()), message.data());
    }
}

} // namespace

std::unique_ptr<Lv2Plugin> Lv2Plugin::create(double sample_rate, const LV2_Feature* const* features,
                                             std::uint64_t noise_seed) {
    const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
    if (map == nullptr) {
        log_refusal("LV2 instantiation refused: the host offers no urid:map (" LV2_URID__map
                    "), which the plug-in requires",
                    features);
        return nullptr;
    }
    auto services = std::make_unique<Lv2HostServices>();
    Lv2HostServices& host = *services;
    std::unique_ptr<PluginInstance> instance = PluginInstance::create(std::move(services), noise_seed);
    if (!instance) {
        return nullptr;
    }
    return std::unique_ptr<Lv2Plugin>(
        new Lv2Plugin(std::move(instance), host, *map,
                      static_cast<LV2_Log_Log*>(lv2_features_data(features, LV2_LOG__log)),
                      static_cast<const LV2_Worker_Schedule*>(lv2_features_data(features, LV2_WORKER__schedule)),
                      sample_rate));
}

Lv2Plugin::Lv2Plugin(std::unique_ptr<PluginInstance> instance, Lv2HostServices& host, const LV2_URID_Map& map,
                     LV2_Log_Log* log, const LV2_Worker_Schedule* worker, double sample_rate)
    : instance_(std::move(instance)),
      host_(host),
      urids_(Urids::map(map)),
      host_log_(log),
      worker_(worker) {
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(&map));
    instance_->set_host_log([this](std::string_view message) { log_to_host(message); });
    instance_->open_log();
    instance_->set_sample_rate(sample_rate);
    for (std::size_t i = 0; i < port_values_.size(); ++i) {
        port_values_[i] = port_value_from_sync(i, instance_->parameter(i));
    }
}

Lv2Plugin::~Lv2Plugin() = default;

void Lv2Plugin::connect_port(std::uint32_t port, void* data) {
    if (const std::optional<std::size_t> index = parameter_of_port(port)) {
        controls_[*index] = static_cast<const float*>(data);
    } else if (port == left_output_port) {
        left_ = static_cast<float*>(data);
    } else if (port == right_output_port) {
        right_ = static_cast<float*>(data);
    } else if (port == event_input_port) {
        events_ = static_cast<const LV2_Atom_Sequence*>(data);
    } else if (port == notify_output_port) {
        notify_ = static_cast<LV2_Atom_Sequence*>(data);
    }
}

void Lv2Plugin::activate() { instance_->reset(); }

void Lv2Plugin::run(std::uint32_t frames) {
    take_port_changes();
    std::uint32_t rendered = 0;
    if (events_ != nullptr) {
        SequenceEvents events(*events_);
        while (const LV2_Atom_Event* event = events.next()) {
            read_event(*event, frames, rendered);
        }
    }
    render(rendered, frames);
    write_notifications();
    schedule_message_note();
}

// The host gives the port's capacity as the size of the atom it connected; the
// sequence written holds a state:StateChanged event when the state changed. A
// notification with no room for it waits for a run with room.
void Lv2Plugin::write_notifications() {
    if (notify_ == nullptr) {
        return;
    }
    constexpr std::size_t notification_size =
        sizeof(LV2_Atom_Sequence) + sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body);
    const std::uint32_t capacity = notify_->atom.size;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notify_), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (lv2_atom_forge_sequence_head(&forge_, &sequence, 0) == 0) {
        return; // too small for an empty sequence
    }
    if (capacity >= notification_size && host_.take_state_changed()) {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge_, 0);
        lv2_atom_forge_object(&forge_, &object, 0, urids_.state_changed);
        lv2_atom_forge_pop(&forge_, &object);
    }
    write_scale_path();
    lv2_atom_forge_pop(&forge_, &sequence);
}

// patch:Set { patch:property <scale> ; patch:value "path"^^atom:Path }, when
// owed and there is room for it whole.
void Lv2Plugin::write_scale_path() {
    const std::uint32_t value_bytes = scale_path_bytes_ + 1; // with its zero byte
    const std::size_t needed = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body) +
                               2 * sizeof(LV2_Atom_Property_Body) + lv2_atom_pad_size(sizeof(LV2_URID)) +
                               lv2_atom_pad_size(value_bytes);
    if (!scale_path_due_ || forge_.offset + needed > forge_.size) {
        return;
    }
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &object, 0, urids_.patch_set);
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, urids_.scale_property);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
    lv2_atom_forge_path(&forge_, scale_path_.data(), scale_path_bytes_);
    lv2_atom_forge_pop(&forge_, &object);
    scale_path_due_ = false;
}

// patch:Get of the scale (or of every property) asks for its path; patch:Set of
// it, with a path that fits, goes to the worker to be loaded.
void Lv2Plugin::read_patch(const LV2_Atom_Object& message) {
    const LV2_Atom* property = object_property(message, urids_.patch_property);
    const LV2_Atom* value = object_property(message, urids_.patch_value);
    const bool names_scale = property != nullptr && property->type == urids_.atom_urid &&
                             property->size >= sizeof(LV2_URID) &&
                             reinterpret_cast<const LV2_Atom_URID*>(property)->body == urids_.scale_property;
    if (message.body.otype == urids_.patch_get) {
        scale_path_due_ = scale_path_due_ || property == nullptr || names_scale;
        return;
    }
    if (!names_scale || value == nullptr || value->type != urids_.atom_path || value->size == 0 ||
        value->size > max_path_bytes || worker_ == nullptr) {
        return;
    }
    request_[0] = scale_request;
    std::copy_n(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)), value->size, request_.data() + 1);
    worker_->schedule_work(worker_->handle, value->size + 1, request_.data());
}

void Lv2Plugin::schedule_message_note() {
    if (worker_ == nullptr || note_request_pending_ || !instance_->has_tuning_message_note()) {
        return;
    }
    note_request_pending_ = worker_->schedule_work(worker_->handle, 1, &note_request) == LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2Plugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                  std::uint32_t size, const void* data) {
    const char* bytes = static_cast<const char*>(data);
    if (size == 0) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    if (bytes[0] == note_request) {
        instance_->log_tuning_message_note();
        return respond(handle, 1, &note_request);
    }
    std::string path(bytes + 1, size - 1);
    while (!path.empty() && path.back() == '\0') {
        path.pop_back();
    }
    std::string reason;
    if (!instance_->load_tuning_files(path, {}, reason)) {
        instance_->log_problem("LV2 scale not loaded: " + reason);
        return LV2_WORKER_SUCCESS; // the host's request was handled; the tuning that plays stays
    }
    path.insert(path.begin(), scale_request);
    return respond(handle, static_cast<std::uint32_t>(path.size()), path.data());
}

LV2_Worker_Status Lv2Plugin::work_response(std::uint32_t size, const void* data) {
    const char* bytes = static_cast<const char*>(data);
    if (size == 0 || size > max_path_bytes) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    if (bytes[0] == note_request) {
        note_request_pending_ = false;
        return LV2_WORKER_SUCCESS;
    }
    std::copy_n(bytes + 1, size - 1, scale_path_.data());
    scale_path_[size - 1] = '\0';
    scale_path_bytes_ = size - 1;
    scale_path_due_ = true;
    return LV2_WORKER_SUCCESS;
}

// A port the host moved reaches the bank as a host write does, unless it is the
// echo of a value the bank already holds (the editor's, or a restored state's).
void Lv2Plugin::take_port_changes() {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i] == nullptr) {
            continue;
        }
        const float value = *controls_[i];
        if (std::isnan(value) || value == port_values_[i]) {
            continue;
        }
        port_values_[i] = value;
        if (!host_.take_expected_port_value(i, value)) {
            instance_->set_parameter(i, sync_from_port_value(i, value));
        }
    }
}

// MIDI is handed to the engine with its frame counted from the part of the block
// rendered next; a tempo change renders the block up to its frame first, so the
// chunks from there on use it.
void Lv2Plugin::read_event(const LV2_Atom_Event& event, std::uint32_t frames, std::uint32_t& rendered) {
    // Frames out of order or beyond the block are taken into it, never dropped
    // (rendered never passes the last frame).
    const std::int64_t last = frames > 0 ? frames - 1 : 0;
    const auto frame = static_cast<std::uint32_t>(std::clamp<std::int64_t>(event.time.frames, rendered, last));
    if (event.body.type == urids_.midi_event) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&event.body + 1);
        instance_->receive_midi(static_cast<std::int32_t>(frame - rendered), {bytes, event.body.size});
    } else if (event.body.type == urids_.atom_object || event.body.type == urids_.atom_blank) {
        const LV2_Atom_Object_Body* body = object_body(event.body);
        if (body != nullptr && body->otype == urids_.time_position) {
            render(rendered, frame);
            rendered = frame;
            read_tempo(reinterpret_cast<const LV2_Atom_Object&>(event.body));
        } else if (body != nullptr && (body->otype == urids_.patch_set || body->otype == urids_.patch_get)) {
            read_patch(reinterpret_cast<const LV2_Atom_Object&>(event.body));
        }
    }
}

void Lv2Plugin::read_tempo(const LV2_Atom_Object& position) {
    const LV2_Atom* tempo = object_property(position, urids_.time_beats_per_minute);
    if (tempo == nullptr) {
        return;
    }
    if (tempo->type == urids_.atom_float && tempo->size >= sizeof(float)) {
        host_.set_tempo(reinterpret_cast<const LV2_Atom_Float*>(tempo)->body);
    } else if (tempo->type == urids_.atom_double && tempo->size >= sizeof(double)) {
        host_.set_tempo(reinterpret_cast<const LV2_Atom_Double*>(tempo)->body);
    } else if (tempo->type == urids_.atom_int && tempo->size >= sizeof(std::int32_t)) {
        host_.set_tempo(reinterpret_cast<const LV2_Atom_Int*>(tempo)->body);
    } else if (tempo->type == urids_.atom_long && tempo->size >= sizeof(std::int64_t)) {
        host_.set_tempo(static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(tempo)->body));
    }
}

void Lv2Plugin::render(std::uint32_t from, std::uint32_t to) { instance_->render(left_, right_, from, to); }

LV2_State_Status Lv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) const {
    return save_state(*instance_, urids_, store, handle);
}

LV2_State_Status Lv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    std::string problem;
    const LV2_State_Status status = restore_state(*instance_, urids_, retrieve, handle, problem);
    if (status != LV2_STATE_SUCCESS) {
        instance_->log_problem("LV2 state not restored, the plug-in keeps its sound: " + problem);
    } else {
        expect_current_port_values();
    }
    return status;
}

// After a restore the host sets the ports to the values it saved with the state,
// which show the bank's values: those are not written back over them.
void Lv2Plugin::expect_current_port_values() {
    for (std::size_t i = 0; i < parameter_count; ++i) {
        host_.expect_port_value(i, port_value_from_sync(i, instance_->parameter(i)));
    }
}

void Lv2Plugin::log_to_host(std::string_view message) const {
    if (host_log_ != nullptr) {
        host_log_->printf(host_log_->handle, urids_.log_error, "Quenmira: %.*s\n", static_cast<int>(message.size()),
                          message.data());
    }
}

} // namespace quenmira::lv2
