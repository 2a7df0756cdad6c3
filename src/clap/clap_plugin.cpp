/*
 * Runs one plug-in instance for a CLAP host: it turns event lists into calls on the instance and
 * renders the audio between them. process renders up to each event before acting on it, so
 * frames_, rendered_ and the output pointers describe the current block and are set first. notes_
 * keeps the notes under the host's addresses, to route per-note events and to send a note-end for
 * each. Editor reports leave through process or flush. What must not happen on the audio thread is
 * flagged there and done in on_main_thread.
 */
#include "clap/clap_plugin.hpp"

#include "clap/clap_parameters.hpp"
#include "clap/clap_state.hpp"
#include "engine/voice_chunk.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>

namespace quenmira::clap {

namespace {

constexpr std::uint8_t note_on_status = 0x90;
constexpr std::uint8_t note_off_status = 0x80;
constexpr std::uint8_t control_change_status = 0xB0;
constexpr std::uint8_t all_notes_off_controller = 123;

// Returns null for an event shorter than the struct it claims to be, so callers never read past
// its end. It relies on the header being the first member.
template <class Event>
const Event* event_as(const clap_event_header& header) {
    return header.size >= sizeof(Event) ? reinterpret_cast<const Event*>(&header) : nullptr;
}

bool addresses_every_note(std::int32_t note_id, std::int16_t port, std::int16_t channel, std::int16_t key) {
    return note_id < 0 && port < 0 && channel < 0 && key < 0;
}

// Rounds up to a multiple of the chunk length and leaves exact multiples alone: with chunks of 64,
// frame 65 gives 128 and frame 64 stays 64. The frame must not be negative.
std::int64_t chunk_start_at_or_after(std::int64_t frame) {
    const auto chunk = static_cast<std::int64_t>(chunk_frames);
    return (frame + chunk - 1) / chunk * chunk;
}

} // namespace

std::unique_ptr<ClapPlugin> ClapPlugin::create(const clap_host* host, std::uint64_t noise_seed) {
    auto services = std::make_unique<ClapHostServices>();
    // Taken before the pointer is moved away. Moving a unique_ptr leaves the object in place, so
    // the reference holds as long as the instance keeps the services.
    ClapHostServices& services_ref = *services;
    std::unique_ptr<PluginInstance> instance = PluginInstance::create(std::move(services), noise_seed);
    if (!instance) {
        return nullptr;
    }
    return std::unique_ptr<ClapPlugin>(new ClapPlugin(host, std::move(instance), services_ref));
}

ClapPlugin::ClapPlugin(const clap_host* host, std::unique_ptr<PluginInstance> instance, ClapHostServices& services)
    : host_(host),
      instance_(std::move(instance)),
      services_(services) {
    // Lets the C functions of the record find this object again from the clap_plugin they are
    // given.
    record_.plugin_data = this;
}

// The editor is closed while the instance and its services still exist, since closing can still
// send reports.
ClapPlugin::~ClapPlugin() { instance_->editor().close(); }

bool ClapPlugin::init() {
    if (host_ != nullptr && host_->get_extension != nullptr) {
        // Any of the three may come back null; each is tested again where it is used.
        host_log_ = static_cast<const clap_host_log*>(host_->get_extension(host_, CLAP_EXT_LOG));
        host_params_ = static_cast<const clap_host_params*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
        host_state_ = static_cast<const clap_host_state*>(host_->get_extension(host_, CLAP_EXT_STATE));
    }
    // Without the params extension the host is asked to process instead, as process passes the
    // same reports on.
    services_.set_flush_request([this] {
        if (host_params_ != nullptr && host_params_->request_flush != nullptr)
            host_params_->request_flush(host_);
        else if (host_ != nullptr && host_->request_process != nullptr)
            host_->request_process(host_);
    });
    services_.set_callback_request([this] {
        if (host_ != nullptr && host_->request_callback != nullptr)
            host_->request_callback(host_);
    });
    if (host_log_ != nullptr && host_log_->log != nullptr) {
        instance_->set_host_log([this](std::string_view message) {
            // Copied because a string_view need not end in a zero, which the C function requires.
            const std::string text = "Quenmira: " + std::string(message);
            host_log_->log(host_, CLAP_LOG_ERROR, text.c_str());
        });
    }
    instance_->open_log();
    return true;
}

bool ClapPlugin::activate(double sample_rate, std::uint32_t max_frames) {
    if (!instance_->set_sample_rate(sample_rate)) {
        return false;
    }
    // At least one chunk even if the host announces 0 frames. With an empty scratch buffer
    // render_to would take pieces of 0 frames and never finish.
    scratch_frames_ = std::max<std::uint32_t>(max_frames, chunk_frames);
    // Left and right lie one after the other, the right half starting at scratch_frames_. It is
    // allocated here so that process does not have to.
    scratch_.assign(2 * static_cast<std::size_t>(scratch_frames_), 0.0f);
    reset();
    return true;
}

void ClapPlugin::reset() {
    instance_->reset();
    notes_.clear();
    // The open notes hold positions on this count, so the two are cleared together.
    stream_frames_ = 0;
    sounding_.store(false, std::memory_order_relaxed);
}

clap_process_status ClapPlugin::process(const clap_process& process) {
    frames_ = process.frames_count;
    rendered_ = 0;
    left_ = right_ = nullptr;
    if (process.audio_outputs_count > 0 && process.audio_outputs != nullptr) {
        clap_audio_buffer& output = process.audio_outputs[0];
        // Clears the constant marks, since the samples about to be written can vary.
        output.constant_mask = 0;
        if (output.data32 != nullptr && output.channel_count > 0) {
            left_ = output.data32[0];
            right_ = output.channel_count > 1 ? output.data32[1] : nullptr;
        }
    }
    // Goes before the events because the reports carry time 0, and the note-ends that may follow
    // have later times; the output list has to stay in order.
    push_editor_reports(process.out_events);
    if (process.transport != nullptr && (process.transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0) {
        services_.set_tempo(process.transport->tempo);
    }
    const clap_input_events* in = process.in_events;
    const std::uint32_t count = in != nullptr && in->size != nullptr ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (const clap_event_header* event = in->get(in, i)) {
            read_event(*event, process.out_events);
        }
    }
    // Renders what follows the last event. With 512 frames and one event at 100, the block is
    // rendered as 0 to 100 and 100 to 512.
    render_to(frames_);
    // Advanced only now: during the events it is the stream position of the block's first frame,
    // to which start_note adds the offset in the block.
    stream_frames_ += frames_;
    const std::uint32_t last = frames_ > 0 ? frames_ - 1 : 0;
    notes_.collect_ended(instance_->engine().voices(), stream_frames_,
                         [&](const HostNote& note) { push_note_end(note, last, process.out_events); });
    request_message_note_log();
    const auto& voices = instance_->engine().voices();
    const bool sounding = std::any_of(voices.begin(), voices.end(), [](const Voice& voice) { return voice.active; });
    sounding_.store(sounding, std::memory_order_relaxed);
    // An open note keeps the plug-in awake even with no active voice, because its note-end is
    // still owed to the host.
    return sounding || notes_.any_open() ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_SLEEP;
}

// Every event renders the block up to its frame first: MIDI then acts at the
// first chunk of the stream at or after its frame, and a parameter change in the
// first chunk that starts at or after it, as in the other formats.
void ClapPlugin::read_event(const clap_event_header& event, const clap_output_events* out) {
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) {
        return;
    }
    const std::uint32_t last = frames_ > 0 ? frames_ - 1 : 0;
    // An event in the past acts at once, and one beyond the block acts on its last frame: time 900
    // in a block of 512 becomes 511. As no event renders past last, rendered_ stays at or below
    // it, as std::clamp requires.
    render_to(std::clamp(event.time, rendered_, last));
    switch (event.type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
        if (const auto* note = event_as<clap_event_note>(event))
            read_note(*note, event.type, out);
        break;
    case CLAP_EVENT_MIDI:
        if (const auto* midi = event_as<clap_event_midi>(event))
            read_midi(*midi, out);
        break;
    case CLAP_EVENT_MIDI_SYSEX:
        if (const auto* sysex = event_as<clap_event_midi_sysex>(event); sysex != nullptr && sysex->buffer != nullptr)
            instance_->receive_midi(0, {sysex->buffer, sysex->size});
        break;
    case CLAP_EVENT_PARAM_VALUE:
        if (const auto* value = event_as<clap_event_param_value>(event))
            read_parameter(*value);
        break;
    case CLAP_EVENT_NOTE_EXPRESSION:
        if (const auto* expression = event_as<clap_event_note_expression>(event))
            read_expression(*expression);
        break;
    case CLAP_EVENT_PARAM_MOD:
        if (const auto* modulation = event_as<clap_event_param_mod>(event))
            read_modulation(*modulation);
        break;
    case CLAP_EVENT_TRANSPORT:
        if (const auto* transport = event_as<clap_event_transport>(event);
            transport != nullptr && (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
            services_.set_tempo(transport->tempo);
        break;
    default: break;
    }
}

// The channel a note event with channel −1 is played on: the one heard.
std::uint8_t ClapPlugin::channel_for_wildcard() const {
    const MidiChannelSetting heard = instance_->midi_channel();
    // The setting counts from 1 and MIDI status bytes from 0, so channel 1 gives 0.
    return heard.is_omni() ? 0 : static_cast<std::uint8_t>(heard.number() - 1);
}

// An off or a choke for every note goes to every voice heard; one with an address
// goes to the notes it matches, each on the channel it plays on.
void ClapPlugin::read_note(const clap_event_note& note, std::uint16_t type, const clap_output_events* out) {
    // Only the upper limits are checked here, as negative values are valid wildcards for an off or
    // a choke.
    if (note.key > 127 || note.channel > 15) {
        return;
    }
    if (type == CLAP_EVENT_NOTE_ON) {
        if (note.key < 0 || note.channel < 0 || !std::isfinite(note.velocity)) {
            return; // a note-on addresses one key on one channel
        }
        const auto channel = static_cast<std::uint8_t>(note.channel);
        instance_->receive_note_on(0, channel, static_cast<std::uint8_t>(note.key), std::clamp(note.velocity, 0.0, 1.0));
        // A note on a channel the instance does not listen to is not recorded; it would stay open
        // with no voice to end it.
        if (instance_->midi_channel().hears(channel)) {
            start_note({note.note_id, note.port_index, note.channel, note.key}, out, rendered_);
        }
        return;
    }
    const bool off = type == CLAP_EVENT_NOTE_OFF;
    if (addresses_every_note(note.note_id, note.port_index, note.channel, note.key)) {
        if (off) {
            // Sent as a control change, so "all off" takes the same route as one received over
            // MIDI.
            const std::uint8_t all_off[] = {static_cast<std::uint8_t>(control_change_status | channel_for_wildcard()),
                                            all_notes_off_controller, 0};
            instance_->receive_midi(0, all_off);
        } else {
            instance_->receive_note_choke(0, quenmira::any_channel, quenmira::any_key);
        }
        return;
    }
    // The engine is addressed by channel and key, not by note id, so the recorded notes supply
    // both.
    notes_.for_each_matching(note.note_id, note.port_index, note.channel, note.key, [&](const HostNote& held) {
        const auto channel = static_cast<std::uint8_t>(held.channel);
        const auto key = static_cast<std::uint8_t>(held.key);
        if (off) {
            // Status and channel share a byte: 0x80 with channel 2 gives 0x82.
            const std::uint8_t note_off[] = {static_cast<std::uint8_t>(note_off_status | channel), key, 0};
            instance_->receive_midi(0, note_off);
        } else {
            instance_->receive_note_choke(0, channel, key);
        }
    });
}

void ClapPlugin::read_midi(const clap_event_midi& midi, const clap_output_events* out) {
    // Data bytes plus the status byte: a note-on has 2 + 1 = 3. The minimum below keeps the view
    // inside the event's array.
    const std::uint8_t size = static_cast<std::uint8_t>(channel_data_bytes(midi.data[0]) + 1);
    instance_->receive_midi(0, {midi.data, std::min<std::size_t>(size, sizeof midi.data)});
    // A note-on with velocity 0 is a note-off in MIDI, so it opens no note. Bytes from 0x80 up are
    // not data.
    const bool note_on = (midi.data[0] & 0xF0) == note_on_status && midi.data[1] < 0x80 && midi.data[2] > 0 &&
                         midi.data[2] < 0x80;
    if (note_on && instance_->midi_channel().hears(midi.data[0])) {
        // MIDI has no note ids, so the note is recorded with −1 and found by port, channel and
        // key.
        start_note({-1, static_cast<std::int16_t>(midi.port_index), static_cast<std::int16_t>(midi.data[0] & 0x0F),
                    static_cast<std::int16_t>(midi.data[1])},
                   out, rendered_);
    }
}

void ClapPlugin::start_note(const HostNote& note, const clap_output_events* out, std::uint32_t time) {
    HostNote taken_over;
    const std::int64_t acts_at = chunk_start_at_or_after(stream_frames_ + time);
    // True when the new note displaces a recorded one. That one gets its note-end here, as it is
    // no longer in the list to be collected later.
    if (notes_.start(note, acts_at, taken_over)) {
        push_note_end(taken_over, time, out);
    }
}

// A value for notes (by note id, key, channel, port, with wildcards) goes to their
// voices alone and is never stored; only the slots' targets take one, as their
// flags say, and for a note that is not sounding it is dropped.
void ClapPlugin::read_parameter(const clap_event_param_value& event) {
    // Checked before the conversion below, which needs a valid index and is followed by a store
    // into the instance.
    if (event.param_id >= PluginInstance::parameter_count() || !std::isfinite(event.value)) {
        return;
    }
    const double sync = sync_from_plain(event.param_id, event.value);
    if (addresses_every_note(event.note_id, event.port_index, event.channel, event.key)) {
        instance_->set_parameter(event.param_id, sync);
        return;
    }
    const std::optional<std::size_t> target = modulation_target_of_parameter(event.param_id);
    if (!target) {
        return;
    }
    notes_.for_each_matching(event.note_id, event.port_index, event.channel, event.key, [&](const HostNote& note) {
        instance_->receive_note_value(0, static_cast<std::uint8_t>(note.key), *target, sync);
    });
}

// Global, or on the voices of the notes it addresses (per note id, key, channel,
// port, with wildcards).
void ClapPlugin::read_modulation(const clap_event_param_mod& event) {
    const std::optional<std::size_t> target = modulation_target_of_parameter(event.param_id);
    if (!target || !std::isfinite(event.amount)) {
        return;
    }
    // Converted once, before the notes are visited, since the offset is the same for each of them.
    const double offset = sync_offset_from_plain(event.param_id, event.amount);
    if (addresses_every_note(event.note_id, event.port_index, event.channel, event.key)) {
        instance_->receive_modulation(0, quenmira::any_key, *target, offset);
        return;
    }
    notes_.for_each_matching(event.note_id, event.port_index, event.channel, event.key, [&](const HostNote& note) {
        instance_->receive_modulation(0, static_cast<std::uint8_t>(note.key), *target, offset);
    });
}

void ClapPlugin::read_expression(const clap_event_note_expression& event) {
    // CLAP's expression ids are NoteExpression's members, in order.
    constexpr std::int32_t last_expression = static_cast<std::int32_t>(NoteExpression::Pressure);
    // The id is checked before the cast, so the enum never holds a value outside its members.
    if (event.expression_id < 0 || event.expression_id > last_expression || !std::isfinite(event.value)) {
        return;
    }
    const auto expression = static_cast<NoteExpression>(event.expression_id);
    notes_.for_each_matching(event.note_id, event.port_index, event.channel, event.key, [&](const HostNote& note) {
        instance_->receive_note_expression(0, static_cast<std::uint8_t>(note.key), expression, event.value);
    });
}

void ClapPlugin::render_to(std::uint32_t to) {
    to = std::min(to, frames_);
    // With both outputs present one pass does it all. Otherwise it goes in pieces of the scratch
    // size: 1000 frames with a scratch of 512 make 512 and 488.
    while (rendered_ < to) {
        if (left_ != nullptr && right_ != nullptr) {
            instance_->render(left_, right_, rendered_, to);
            rendered_ = to;
            return;
        }
        // Missing outputs: the engine still runs, so time and notes go on.
        const std::uint32_t piece = std::min(to - rendered_, scratch_frames_);
        float* scratch_left = scratch_.data();
        float* scratch_right = scratch_.data() + scratch_frames_;
        instance_->render(scratch_left, scratch_right, 0, piece);
        // A mono output gets the left side only; with no output the samples are dropped.
        if (left_ != nullptr)
            std::memcpy(left_ + rendered_, scratch_left, piece * sizeof(float));
        rendered_ += piece;
    }
}

void ClapPlugin::push_note_end(const HostNote& note, std::uint32_t time, const clap_output_events* out) const {
    if (out == nullptr || out->try_push == nullptr) {
        return;
    }
    clap_event_note end{};
    end.header = {sizeof end, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_END, 0};
    // The address is the one the host started the note with, so that it can tell which note has
    // ended.
    end.note_id = note.note_id;
    end.port_index = note.port;
    end.channel = note.channel;
    end.key = note.key;
    end.velocity = 0.0;
    out->try_push(out, &end.header);
}

bool ClapPlugin::parameter_value(clap_id id, double& plain) const {
    if (id >= PluginInstance::parameter_count()) {
        return false;
    }
    // The instance holds sync values; the host is shown the plain one.
    plain = plain_from_sync(id, instance_->parameter(id));
    return true;
}

void ClapPlugin::flush(const clap_input_events* in, const clap_output_events* out) {
    push_editor_reports(out);
    const std::uint32_t count = in != nullptr && in->size != nullptr ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header* event = in->get(in, i);
        // Only values are taken here. There is no block to place them in, so their times are
        // ignored and they act in list order.
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE)
            continue;
        if (const auto* value = event_as<clap_event_param_value>(*event))
            read_parameter(*value);
    }
}

void ClapPlugin::push_editor_reports(const clap_output_events* out) {
    if (out == nullptr || out->try_push == nullptr) {
        return; // they wait for a list to go to
    }
    EditorReport report;
    while (services_.peek(report)) {
        bool pushed = false;
        // Treated as done so that it is removed and cannot block the queue. A negative index from
        // the editor also ends here, as the cast to unsigned makes −1 4294967295.
        if (report.index >= PluginInstance::parameter_count()) {
            pushed = true; // not ours to pass on
        } else if (report.kind == EditorReport::Kind::Value) {
            clap_event_param_value event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_IS_LIVE};
            event.param_id = report.index;
            // Wildcards throughout make this a value for the parameter itself, not for single
            // notes.
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            // Read now, not when the edit was made: three waiting reports for one parameter all
            // carry its latest value.
            event.value = plain_from_sync(report.index, instance_->parameter(report.index));
            pushed = out->try_push(out, &event.header);
        } else {
            clap_event_param_gesture event{};
            const std::uint16_t type = report.kind == EditorReport::Kind::GestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                                      : CLAP_EVENT_PARAM_GESTURE_END;
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, CLAP_EVENT_IS_LIVE};
            event.param_id = report.index;
            pushed = out->try_push(out, &event.header);
        }
        if (!pushed) {
            return; // a full list: the rest goes with the next block
        }
        // Removed only after the host took it. A refused report is still the first one next time,
        // so begin, values and end keep their order.
        services_.pop();
    }
}

// What the engine noted of a tuning message is written from the main thread.
void ClapPlugin::request_message_note_log() {
    // The flag limits this to one request at a time, however many blocks pass before the main
    // thread answers.
    if (!message_note_requested_.load(std::memory_order_relaxed) && instance_->has_tuning_message_note() &&
        host_ != nullptr && host_->request_callback != nullptr) {
        // Set before the request, so that a callback arriving at once already finds it.
        message_note_requested_.store(true, std::memory_order_relaxed);
        host_->request_callback(host_);
    }
}

void ClapPlugin::on_main_thread() {
    if (message_note_requested_.exchange(false, std::memory_order_relaxed)) {
        instance_->log_tuning_message_note();
    }
    // Reading the flag also clears it, so several changes before this call lead to one notice.
    if (!services_.take_state_changed()) {
        return;
    }
    if (host_params_ != nullptr && host_params_->rescan != nullptr) {
        host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    }
    if (host_state_ != nullptr && host_state_->mark_dirty != nullptr) {
        host_state_->mark_dirty(host_);
    }
}

// Opens nothing yet, as the editor needs a parent window; gui_show opens it.
bool ClapPlugin::gui_create() {
    gui_created_ = true;
    return true;
}

void ClapPlugin::gui_destroy() {
    instance_->editor().close();
    gui_created_ = false;
    // Forgotten so that a later gui_show fails until a new parent is given.
    gui_parent_ = 0;
}

bool ClapPlugin::gui_set_parent(unsigned long x11_window) {
    if (!gui_created_ || x11_window == 0) {
        return false;
    }
    // An editor open in the old parent is closed, and the next gui_show opens it in the new one.
    instance_->editor().close();
    gui_parent_ = x11_window;
    return true;
}

bool ClapPlugin::gui_show() {
    Gui& editor = instance_->editor();
    if (!gui_created_ || gui_parent_ == 0) {
        return false;
    }
    // Showing an open editor succeeds without opening it twice.
    return editor.is_open() || editor.open(reinterpret_cast<void*>(static_cast<std::uintptr_t>(gui_parent_)));
}

bool ClapPlugin::gui_hide() {
    instance_->editor().close();
    // Only closes the window; the parent is kept, so gui_show can bring the editor back.
    return gui_created_;
}

bool ClapPlugin::save(const clap_ostream& stream) const {
    instance_->log_tuning_message_note();
    const std::vector<char> bank = instance_->save_state(StateScope::Bank);
    // The program number is saved with the bank, and load needs both to restore the sound.
    return write_stream(stream, state_text(instance_->program(), {bank.data(), bank.size()}));
}

// Reads the whole stream, takes the text apart, then loads the bank. Each stage runs only if the
// one before it succeeded, and a failure at any of them ends in the log line below.
bool ClapPlugin::load(const clap_istream& stream) {
    std::string error;
    const std::optional<std::vector<char>> bytes = read_stream(stream, error);
    if (bytes) {
        const StateRead read = read_state_text({bytes->data(), bytes->size()});
        error = read.error;
        if (error.empty() && instance_->load_bank(read.bank_chunk, error)) {
            // Comes after the bank has loaded, so the number selects from the new programs and a
            // failed load leaves the selection alone.
            instance_->select_program(read.program);
            return true;
        }
        // Fills in a reason when the bank was refused without one, so the log line is never left
        // open.
        if (error.empty())
            error = "the bank does not load";
    }
    instance_->log_problem("CLAP state not loaded, the plug-in keeps its sound: " + error);
    return false;
}

std::uint32_t ClapPlugin::tail() const {
    // How long a sounding note will last is not known in advance, so the tail is given as endless
    // until process finds no active voice. The flag is atomic because the host may ask from
    // another thread.
    return sounding_.load(std::memory_order_relaxed) ? std::numeric_limits<std::int32_t>::max() : 0;
}

} // namespace quenmira::clap
