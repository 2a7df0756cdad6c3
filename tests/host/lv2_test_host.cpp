/*
 * Plays the host's side of LV2 for tests: it loads the plug-in through lilv, drives it block by
 * block and keeps what it sends back. The constructor finds the plug-in and builds the features;
 * instantiate must succeed before a block is run, state is saved or a UI is opened. Sent events
 * wait in a queue until run writes them to the input sequence, processes the block, reads the
 * output sequence and then does the scheduled work on the calling thread. State goes either
 * through lilv, control ports included, or straight through the plug-in's state interface. The UI
 * and the instance share one array of control values.
 */
#include "host/lv2_test_host.hpp"

#include "host/keep_mapped.hpp"

#include <dlfcn.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace quenmira::test {

namespace {

constexpr const char* plugin_uri = "urn:trelvane:quenmira";
// The size of the input and the output event buffer, each held as 65536 / 8 = 8192 words of 64
// bits.
constexpr std::size_t event_buffer_bytes = 1 << 16;

// A lilv string freed when it goes.
std::string take_lilv_string(char* text) {
    // A null from lilv becomes an empty string, and the copy is taken before the text is freed.
    std::string copy = text != nullptr ? text : "";
    lilv_free(text);
    return copy;
}

std::string path_of_uri(const LilvNode* uri) {
    return take_lilv_string(lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr));
}

} // namespace

// ---- urid ------------------------------------------------------------------

UridMap::UridMap() {
    // The C callbacks find their way back through the handle, so this object must keep its address
    // for as long as a plug-in holds the features.
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->map(uri); };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<UridMap*>(handle)->unmap(urid);
    };
}

// Numbers run from 1 in order of first use, because LV2 keeps 0 for "no URID". The first URI gets
// 1 and sits at uris_[0]; when it is mapped again, try_emplace finds the old entry, adds nothing
// and 1 comes back.
LV2_URID UridMap::map(const char* uri) {
    const std::lock_guard lock(mutex_);
    const auto [found, added] = ids_.try_emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
    if (added)
        uris_.push_back(uri);
    return found->second;
}

const char* UridMap::unmap(LV2_URID urid) const {
    const std::lock_guard lock(mutex_);
    // Zero and numbers not yet given out yield null; testing for 1 first keeps urid - 1 from
    // wrapping around.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

// ---- world and instance ------------------------------------------------------

std::string built_lv2_bundle() {
#ifdef QUENMIRA_LV2_BUNDLE
    return QUENMIRA_LV2_BUNDLE;
#else
    return "lv2/quenmira.lv2";
#endif
}

// The search path needs the directory that holds the bundle, so "lv2/quenmira.lv2" gives "lv2". A
// bundle path without a slash comes back whole, since find_last_of then returns npos.
std::string built_lv2_path() {
    const std::string bundle = built_lv2_bundle();
    return bundle.substr(0, bundle.find_last_of('/'));
}

// A plug-in that is not found does not throw: plugin_ stays null, error_ says where it was looked
// for, and instantiate returns false.
Lv2TestHost::Lv2TestHost() {
    world_ = lilv_world_new();
    Node path(lilv_new_string(world_, (built_lv2_path() + ":/usr/lib/lv2").c_str()));
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path.get());
    lilv_world_load_all(world_);
    Node uri(lilv_new_uri(world_, plugin_uri));
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri.get());
    if (plugin_ == nullptr)
        error_ = std::string("no ") + plugin_uri + " under " + built_lv2_path();

    log_.handle = this;
    log_.printf = &Lv2TestHost::log_printf;
    log_.vprintf = &Lv2TestHost::log_vprintf;
    map_feature_ = {LV2_URID__map, urids_.map_feature()};
    unmap_feature_ = {LV2_URID__unmap, urids_.unmap_feature()};
    log_feature_ = {LV2_LOG__log, &log_};
    schedule_ = {this, &Lv2TestHost::schedule_work};
    worker_feature_ = {LV2_WORKER__schedule, &schedule_};
    // LV2 reads this list up to the null. The entries point at members of this host, which
    // therefore must not move while a plug-in uses them.
    features_ = {&map_feature_, &unmap_feature_, &log_feature_, &worker_feature_, nullptr};
}

Lv2TestHost::~Lv2TestHost() {
    // The UI goes first because it was given the instance's handle, and the world goes last
    // because plugin_ belongs to it.
    close_ui();
    if (instance_ != nullptr) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    lilv_world_free(world_);
}

bool Lv2TestHost::instantiate(double sample_rate) {
    if (plugin_ == nullptr)
        return false;
    instance_ = lilv_plugin_instantiate(plugin_, sample_rate, features_.data());
    if (instance_ == nullptr) {
        error_ = "lilv_plugin_instantiate failed";
        return false;
    }
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    // The ports are connected to the addresses of these elements, so the vector must not be
    // resized while the instance lives.
    controls_.assign(ports, 0.0f);
    std::vector<float> minimum(ports), maximum(ports);
    // Each control starts at its port's default. The minimum and maximum are fetched with it but
    // not used.
    lilv_plugin_get_port_ranges_float(plugin_, minimum.data(), maximum.data(), controls_.data());
    // Words of 64 bits give the buffers the 8-byte alignment that atoms require.
    event_buffer_.assign(event_buffer_bytes / sizeof(std::uint64_t), 0);
    output_buffer_.assign(event_buffer_bytes / sizeof(std::uint64_t), 0);

    Node control(lilv_new_uri(world_, LV2_CORE__ControlPort));
    Node atom(lilv_new_uri(world_, LV2_ATOM__AtomPort));
    Node output(lilv_new_uri(world_, LV2_CORE__OutputPort));
    // Control ports and atom ports keep one address for the life of the instance. Audio ports are
    // left out here, because run connects them for each block.
    for (std::uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        if (lilv_port_is_a(plugin_, port, control.get()))
            lilv_instance_connect_port(instance_, i, &controls_[i]);
        else if (lilv_port_is_a(plugin_, port, atom.get()))
            lilv_instance_connect_port(instance_, i,
                                       lilv_port_is_a(plugin_, port, output.get()) ? output_buffer_.data()
                                                                                   : event_buffer_.data());
    }
    forge_events(); // an empty sequence until events are sent
    lilv_instance_activate(instance_);
    return true;
}

// An unknown symbol throws, so a misspelt port name ends the test instead of touching another
// port.
std::uint32_t Lv2TestHost::port_index(const char* symbol) const {
    Node node(lilv_new_string(world_, symbol));
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, node.get());
    if (port == nullptr)
        throw std::out_of_range(std::string("no port ") + symbol);
    return lilv_port_get_index(plugin_, port);
}

// Only queues the message, with its frame counted from the start of the next run. Send after
// instantiate: its own forge_events call empties the queue, and the next run would write a new
// sequence over those events.
void Lv2TestHost::send_midi(std::int64_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    pending_.push_back({frame, urids_.map(LV2_MIDI__MidiEvent), {status, data1, data2}, false, 0.0f});
}

void Lv2TestHost::send_tempo(std::int64_t frame, float beats_per_minute) {
    // The type 0 and the empty body are never written: the tempo flag makes forge_events build a
    // time:Position object from the beats per minute instead.
    pending_.push_back({frame, 0, {}, true, beats_per_minute});
}

// The body comes without an atom header, which forge_events writes from the type and the body's
// size.
void Lv2TestHost::send_atom(std::int64_t frame, LV2_URID type, const std::vector<std::uint8_t>& body) {
    pending_.push_back({frame, type, body, false, 0.0f});
}

namespace {

// The body (id, type, properties) of a patch message about `property`.
std::vector<std::uint8_t> patch_body(UridMap& urids, const char* otype, const char* property,
                                     const std::string* path) {
    // 512 words leave 4096 bytes for the object's headers and keys, and the path adds its own
    // length. A path of 100 bytes adds 100 / 8 = 12 words, 524 in all; the part rounded off fits
    // in the fixed 4096 bytes.
    std::vector<std::uint64_t> buffer(512 + (path != nullptr ? path->size() / 8 : 0));
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, urids.map_feature());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size() * 8);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, urids.map(otype));
    lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, urids.map(property));
    // A patch:Get names only the property; a patch:Set carries the path as its value too.
    if (path != nullptr) {
        lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__value));
        lv2_atom_forge_path(&forge, path->c_str(), static_cast<std::uint32_t>(path->size()));
    }
    lv2_atom_forge_pop(&forge, &object);
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    // The 8-byte header is skipped because forge_events writes one of its own. The bytes are
    // copied out before the buffer goes.
    const auto* body = reinterpret_cast<const std::uint8_t*>(atom + 1);
    return {body, body + atom->size};
}

} // namespace

void Lv2TestHost::send_patch_set(std::int64_t frame, const char* property, const std::string& path) {
    send_atom(frame, urids_.map(LV2_ATOM__Object), patch_body(urids_, LV2_PATCH__Set, property, &path));
}

void Lv2TestHost::send_patch_get(std::int64_t frame, const char* property) {
    send_atom(frame, urids_.map(LV2_ATOM__Object), patch_body(urids_, LV2_PATCH__Get, property, nullptr));
}

// Hands over the paths collected since the last call and leaves the list empty, so a second call
// without a run between them returns nothing.
std::vector<std::string> Lv2TestHost::take_patch_paths() {
    std::vector<std::string> taken;
    taken.swap(patch_paths_);
    return taken;
}

// Called by the plug-in while it runs. The bytes are copied because its data need not outlive the
// call, and the work waits until run has finished the block.
LV2_Worker_Status Lv2TestHost::schedule_work(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
    static_cast<Lv2TestHost*>(handle)->scheduled_.emplace_back(static_cast<const char*>(data), size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2TestHost::respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
    static_cast<Lv2TestHost*>(handle)->responses_.emplace_back(static_cast<const char*>(data), size);
    return LV2_WORKER_SUCCESS;
}

// All jobs are worked off first, and their responses are delivered after that. A change made in
// work_response can thus be heard, or reported in the output sequence, from the next run on; this
// is why a test runs a second short block after one that schedules work.
void Lv2TestHost::do_scheduled_work() {
    const auto* worker =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    if (worker == nullptr)
        return;
    const LV2_Handle handle = lilv_instance_get_handle(instance_);
    // Taking the whole list out leaves the member empty, so a call to schedule_work during the
    // loop adds to a new list and cannot disturb the one being walked. Work scheduled from a
    // response waits for the next run.
    for (const std::string& work : std::exchange(scheduled_, {}))
        worker->work(handle, &Lv2TestHost::respond, this, static_cast<std::uint32_t>(work.size()), work.data());
    for (const std::string& response : std::exchange(responses_, {}))
        worker->work_response(handle, static_cast<std::uint32_t>(response.size()), response.data());
}

void Lv2TestHost::forge_events() {
    // A sequence must be in order of time. The stable sort keeps events of the same frame as they
    // were sent, so a note-off followed by all sound off at frame 0 arrives in that order.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, urids_.map_feature());
    // Writing starts at the front of the buffer each time, so the former sequence is replaced and
    // not extended.
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(event_buffer_.data()), event_buffer_bytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    for (const Event& event : pending_) {
        lv2_atom_forge_frame_time(&forge, event.frame);
        if (event.tempo) {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object(&forge, &object, 0, urids_.map(LV2_TIME__Position));
            lv2_atom_forge_key(&forge, urids_.map(LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge, event.beats_per_minute);
            lv2_atom_forge_pop(&forge, &object);
        } else {
            // The header holds the true size, while the write pads the body to 8 bytes. A MIDI
            // message of 3 bytes takes 8 for the time, 8 for the header and 8 for the padded body,
            // 24 in all.
            lv2_atom_forge_atom(&forge, static_cast<std::uint32_t>(event.body.size()), event.type);
            if (!event.body.empty())
                lv2_atom_forge_write(&forge, event.body.data(), static_cast<std::uint32_t>(event.body.size()));
        }
    }
    // The queue may be emptied now, since the sequence holds its own copy of each event.
    lv2_atom_forge_pop(&forge, &sequence);
    pending_.clear();
}

// One block of the host's cycle. The instance must exist, and the order of the steps decides what
// is seen when: events sent before the call are heard in this block, responses of the worker only
// in the next.
StereoBlock Lv2TestHost::run(std::uint32_t frames) {
    left_.assign(frames, 0.0f);
    right_.assign(frames, 0.0f);
    // Connected anew for each block, because assign may move the samples when the number of frames
    // grows.
    lilv_instance_connect_port(instance_, port_index("out_left"), left_.data());
    lilv_instance_connect_port(instance_, port_index("out_right"), right_.data());
    forge_events();
    // An output sequence starts as a chunk of the buffer's capacity, as hosts hand it over.
    auto* output = reinterpret_cast<LV2_Atom*>(output_buffer_.data());
    // The size of an atom leaves out its header: 65536 - 8 = 65528 bytes are offered.
    output->size = static_cast<std::uint32_t>(event_buffer_bytes - sizeof(LV2_Atom));
    output->type = urids_.map(LV2_ATOM__Chunk);
    lilv_instance_run(instance_, frames);
    read_notifications();
    do_scheduled_work();
    forge_events(); // the next run sees no events unless new ones are sent
    return {left_, right_};
}

void Lv2TestHost::read_notifications() {
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(output_buffer_.data());
    // The type is still the chunk set by run if the plug-in wrote no sequence. That is recorded as
    // an entry of its own, so a test can tell it from an empty sequence.
    if (sequence->atom.type != urids_.map(LV2_ATOM__Sequence)) {
        notifications_.push_back("(no sequence written)");
        return;
    }
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        // Objects are noted by the URI of their type, and events of other types are passed over. A
        // patch:Set with a path is listed twice: as a notification and, with its value, among the
        // patch paths.
        if (event->body.type == urids_.map(LV2_ATOM__Object)) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            notifications_.push_back(urids_.unmap(object->body.otype));
            // Stays null if the object has no patch:value, as in a patch:Get; the test below
            // depends on it.
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(object, urids_.map(LV2_PATCH__value), &value, 0);
            if (object->body.otype == urids_.map(LV2_PATCH__Set) && value != nullptr &&
                value->type == urids_.map(LV2_ATOM__Path))
                patch_paths_.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
        }
    }
}

std::vector<std::string> Lv2TestHost::take_notifications() {
    std::vector<std::string> taken;
    taken.swap(notifications_);
    return taken;
}

// ---- state -------------------------------------------------------------------

namespace {

// Gives lilv the current value of one control port while it gathers a state.
const void* port_value_of(const char* symbol, void* user_data, std::uint32_t* size, std::uint32_t* type) {
    auto& host = *static_cast<Lv2TestHost*>(user_data);
    // The pointer is read after this function has returned, so the value cannot be an ordinary
    // local. The next call on the same thread overwrites it.
    static thread_local float value = 0.0f;
    value = host.control(host.port_index(symbol));
    *size = sizeof value;
    *type = host.urids().map(LV2_ATOM__Float);
    return &value;
}

// Takes only a 4-byte atom:Float; for a value of another type or size the port keeps what it had.
void set_port_value(const char* symbol, void* user_data, const void* value, std::uint32_t size, std::uint32_t type) {
    auto& host = *static_cast<Lv2TestHost*>(user_data);
    if (type == host.urids().map(LV2_ATOM__Float) && size == sizeof(float)) {
        float number = 0.0f;
        std::memcpy(&number, value, sizeof number);
        host.set_control(host.port_index(symbol), number);
    }
}

} // namespace

// lilv asks port_value_of for the control values and the plug-in's state interface for its
// properties, so the result holds both.
StatePointer Lv2TestHost::save_state() {
    return StatePointer(lilv_state_new_from_instance(plugin_, instance_, urids_.map_feature(), nullptr, nullptr,
                                                     nullptr, nullptr, port_value_of, this,
                                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data()));
}

// The reverse of save_state: control values come back through set_port_value into controls_, and
// the plug-in restores its own properties.
void Lv2TestHost::restore_state(const LilvState& state) {
    lilv_state_restore(&state, instance_, set_port_value, this, 0, features_.data());
}

// lilv returns 0 for success. The file name must stay the one that load_state_file adds to the
// directory.
bool Lv2TestHost::save_state_file(const LilvState& state, const std::string& directory) {
    return lilv_state_save(world_, urids_.map_feature(), urids_.unmap_feature(), &state, nullptr, directory.c_str(),
                           "state.ttl") == 0;
}

StatePointer Lv2TestHost::load_state_file(const std::string& directory) {
    return StatePointer(
        lilv_state_new_from_file(world_, urids_.map_feature(), nullptr, (directory + "/state.ttl").c_str()));
}

namespace {

// Filed under the URI and not its number, as numbers depend on the order of mapping. The type
// stays a number of this host's map. Bytes are copied by size, so zeros inside them and a closing
// zero that the plug-in counts are kept.
LV2_State_Status store_property(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                std::uint32_t type, std::uint32_t) {
    auto& stored = *static_cast<std::pair<UridMap*, StateProperties*>*>(handle);
    (*stored.second)[stored.first->unmap(key)] = {type, std::string(static_cast<const char*>(value), size)};
    return LV2_STATE_SUCCESS;
}

// The pointer returned leads into the caller's properties, which must stay unchanged while the
// plug-in restores. A key that is not there gives null and leaves size, type and flags untouched.
const void* retrieve_property(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                              std::uint32_t* flags) {
    auto& stored = *static_cast<std::pair<UridMap*, const StateProperties*>*>(handle);
    const auto found = stored.second->find(stored.first->unmap(key));
    if (found == stored.second->end())
        return nullptr;
    *size = found->second.bytes.size();
    *type = found->second.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return found->second.bytes.data();
}

} // namespace

// Goes past lilv to the plug-in's own save, so control port values are not included. The handle
// may live on the stack because it is used only during the call.
StateProperties Lv2TestHost::save_properties() {
    StateProperties properties;
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    std::pair<UridMap*, StateProperties*> handle{&urids_, &properties};
    state->save(lilv_instance_get_handle(instance_), store_property, &handle, LV2_STATE_IS_POD, features_.data());
    return properties;
}

// Returns the plug-in's status, where 0 is success. A test can change the bytes of a saved
// property and see how the plug-in takes them.
int Lv2TestHost::restore_properties(const StateProperties& properties) {
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    std::pair<UridMap*, const StateProperties*> handle{&urids_, &properties};
    return state->restore(lilv_instance_get_handle(instance_), retrieve_property, &handle, 0, features_.data());
}

// ---- log ---------------------------------------------------------------------

int Lv2TestHost::log_printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = log_vprintf(handle, type, format, args);
    va_end(args);
    return written;
}

int Lv2TestHost::log_vprintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
    // Messages are kept up to 4095 characters; a longer one is cut, while the number returned is
    // its full length.
    char buffer[4096];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    static_cast<Lv2TestHost*>(handle)->log_messages_.emplace_back(buffer);
    return written;
}

// A copy of all messages since the host was built. Unlike the take functions it clears nothing, so
// a search also finds messages from earlier steps.
std::vector<std::string> Lv2TestHost::log_messages() const { return log_messages_; }

// ---- UI ----------------------------------------------------------------------

bool Lv2TestHost::open_ui(std::uint32_t parent, bool offer_touch) {
    LilvUIs* uis = lilv_plugin_get_uis(plugin_);
    Node x11(lilv_new_uri(world_, LV2_UI__X11UI));
    const LilvUI* found = nullptr;
    LILV_FOREACH (uis, i, uis) {
        const LilvUI* ui = lilv_uis_get(uis, i);
        if (lilv_ui_is_a(ui, x11.get()))
            found = ui;
    }
    if (found == nullptr) {
        lilv_uis_free(uis);
        error_ = "no X11 UI";
        return false;
    }
    // The URI and both paths are copied now because `found` belongs to the list, which is freed
    // just below.
    const std::string ui_uri = lilv_node_as_uri(lilv_ui_get_uri(found));
    const std::string binary = path_of_uri(lilv_ui_get_binary_uri(found));
    const std::string bundle = path_of_uri(lilv_ui_get_bundle_uri(found));
    lilv_uis_free(uis);

    ui_library_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | keep_mapped);
    // A library that did not open gives no function either. The loop is then skipped, and both
    // cases end in the one error below.
    auto descriptors =
        ui_library_ ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(ui_library_, "lv2ui_descriptor")) : nullptr;
    // A binary may offer several UIs: the index counts up until the function returns null, and the
    // descriptor with the URI found by lilv is the one kept.
    for (std::uint32_t i = 0; descriptors != nullptr; ++i) {
        const LV2UI_Descriptor* descriptor = descriptors(i);
        if (descriptor == nullptr)
            break;
        if (ui_uri == descriptor->URI)
            ui_descriptor_ = descriptor;
    }
    if (ui_descriptor_ == nullptr) {
        error_ = "no UI descriptor in " + binary;
        return false;
    }

    resize_ = {this, &Lv2TestHost::ui_resize};
    touch_ = {this, &Lv2TestHost::ui_touch};
    // The window's number itself travels in the data pointer, as LV2 UIs expect for X11; it is not
    // the address of a number.
    const LV2_Feature parent_feature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
    const LV2_Feature instance_feature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance_)};
    const LV2_Feature resize_feature{LV2_UI__resize, &resize_};
    const LV2_Feature touch_feature{LV2_UI__touch, &touch_};
    std::vector<const LV2_Feature*> features{&map_feature_, &parent_feature, &instance_feature, &resize_feature};
    if (offer_touch)
        features.push_back(&touch_feature);
    features.push_back(nullptr);
    ui_ = ui_descriptor_->instantiate(ui_descriptor_, plugin_uri, bundle.c_str(), &Lv2TestHost::ui_write, this,
                                      &ui_widget_, features.data());
    if (ui_ == nullptr) {
        error_ = "the UI did not instantiate";
        return false;
    }
    // Both the function and the interface it returns may be null; ui_idle_ then stays null and
    // ui_idle answers 1.
    if (ui_descriptor_->extension_data != nullptr)
        ui_idle_ = static_cast<const LV2UI_Idle_Interface*>(ui_descriptor_->extension_data(LV2_UI__idleInterface));
    // As hosts do, the UI first hears every control port's value.
    Node control(lilv_new_uri(world_, LV2_CORE__ControlPort));
    for (std::uint32_t i = 0; i < controls_.size(); ++i) {
        // Protocol 0 means a plain float. The atom ports are left out because they have no such
        // value.
        if (lilv_port_is_a(plugin_, lilv_plugin_get_port_by_index(plugin_, i), control.get()))
            ui_descriptor_->port_event(ui_, i, sizeof(float), 0, &controls_[i]);
    }
    return true;
}

// A result other than 0 tells the host that the UI has closed, so 1 also fits a UI without an idle
// interface or one already closed here.
int Lv2TestHost::ui_idle() { return ui_idle_ != nullptr ? ui_idle_->idle(ui_) : 1; }

// The order matters: cleanup is code inside the library and must run before dlclose. The
// descriptor and the idle interface come from that library too, so their pointers are dropped.
// Calling this twice does no harm, as the destructor does after a test has closed the UI.
void Lv2TestHost::close_ui() {
    if (ui_ != nullptr) {
        ui_descriptor_->cleanup(ui_);
        ui_ = nullptr;
    }
    if (ui_library_ != nullptr) {
        dlclose(ui_library_);
        ui_library_ = nullptr;
    }
    ui_descriptor_ = nullptr;
    ui_idle_ = nullptr;
}

std::uint32_t Lv2TestHost::ui_window() const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ui_widget_));
}

void Lv2TestHost::ui_write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
                           std::uint32_t protocol, const void* buffer) {
    auto& host = *static_cast<Lv2TestHost*>(controller);
    // Only plain floats for an existing port are taken; anything else is ignored and not recorded.
    if (protocol != 0 || size != sizeof(float) || port >= host.controls_.size())
        return;
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    host.ui_writes_.push_back({port, value});
    host.controls_[port] = value; // the host sets its port, and the plug-in reads it at the next run
}

int Lv2TestHost::ui_resize(LV2UI_Feature_Handle handle, int width, int height) {
    // Holds just the latest size asked for, and 0 reports success to the UI.
    static_cast<Lv2TestHost*>(handle)->ui_size_ = std::make_pair(width, height);
    return 0;
}

void Lv2TestHost::ui_touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
    // Grabs and releases are kept in the order they came, so a test can check that each grab is
    // followed by its release.
    static_cast<Lv2TestHost*>(handle)->ui_touches_.push_back({port, grabbed});
}

} // namespace quenmira::test
