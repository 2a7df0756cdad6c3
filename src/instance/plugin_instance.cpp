/*
 * Splits a host's calls between two objects: notes, MIDI and modulation become messages for the
 * engine, while parameters, programs, state and tuning go to the shared SyncState. The two meet in
 * render(), which hands that state to the engine for each stretch of audio. What plain MIDI cannot
 * express travels as a MidiMessage too, with a marker in the status place and a double beside the
 * bytes, so it enters the engine by the same call as real MIDI. The editor holds the same
 * SyncState.
 */
#include "instance/plugin_instance.hpp"

#include "engine/audio_gen_selection.hpp"
#include "instance/midi_input.hpp"
#include "log/log.hpp"
#include "preset_bank/sync_state.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira {

// The state comes first because it can fail: without it no engine or editor is built.
std::unique_ptr<PluginInstance> PluginInstance::create(std::unique_ptr<HostServices> host, std::uint64_t noise_seed) {
    std::shared_ptr<SyncState> sync = create_sync_state(std::move(host));
    if (!sync) {
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    return std::unique_ptr<PluginInstance>(new PluginInstance(std::move(sync), noise_seed));
}

// The editor is built from the member sync_, since the parameter has been moved from by then. This
// relies on sync_ being declared before editor_.
PluginInstance::PluginInstance(std::shared_ptr<SyncState> sync, std::uint64_t noise_seed)
    : engine_(noise_seed),
      sync_(std::move(sync)),
      editor_(std::make_unique<Gui>(sync_)) {}

PluginInstance::~PluginInstance() {
    // The editor goes while the log is still open, so what it reports on closing is kept.
    editor_.reset();
    // log::close() counts opens across all instances; closing without a successful open would take
    // the log from another one.
    if (log_opened_) {
        log::close();
    }
}

void PluginInstance::open_log() {
    if (log_opened_) {
        return;
    }
    // A failed open leaves the flag false, so a later call tries again.
    log_opened_ = log::open();
    log::info(process_audio_gen_selection().log_line);
}

void PluginInstance::log_problem(std::string_view message) const {
    log::error(message);
    // Calling an empty std::function throws, and a format without a log of its own never sets one.
    if (host_log_) {
        host_log_(message);
    }
}

bool PluginInstance::set_sample_rate(double rate) {
    if (engine_.set_sample_rate(rate)) {
        return true;
    }
    // The flag is never cleared, not even by an accepted rate, so a host that keeps retrying
    // cannot fill the log.
    if (!rate_refusal_logged_) {
        rate_refusal_logged_ = true;
        log_problem(sample_rate_refusal(rate, engine_.sample_rate()));
    }
    return false;
}

void PluginInstance::receive_midi(std::int32_t frame, std::span<const std::uint8_t> bytes) {
    const MidiInput input = read_midi(frame, bytes);
    if (input.kind == MidiInputKind::Channel) {
        engine_.receive_midi(input.message);
    } else if (input.kind == MidiInputKind::SystemExclusive) {
        // The engine gets the host's own bytes, the leading F0 included; an Ignored message
        // matches neither branch.
        engine_.receive_system_exclusive(frame, bytes);
    }
}

// The byte is held to 1-127 because a MIDI note-on with velocity 0 means note-off: 0.0 gives 1,
// 0.5 gives 64 (63.5 rounded away from zero) and 1.0 gives 127. Channel 3 makes the status 0x93.
void PluginInstance::receive_note_on(std::int32_t frame, std::uint8_t channel, std::uint8_t key, double velocity) {
    // data2 only has to say "a note-on"; the voice takes `velocity` itself.
    const auto velocity_byte = static_cast<std::uint8_t>(std::clamp(std::lround(velocity * 127.0), 1L, 127L));
    engine_.receive_midi({frame, static_cast<std::uint8_t>(0x90 | (channel & 0x0F)), static_cast<std::uint8_t>(key & 0x7F),
                          velocity_byte, velocity});
}

void PluginInstance::receive_note_choke(std::int32_t frame, std::uint8_t channel, std::uint8_t key) {
    // The marker fills the whole status byte, so the channel moves to data2. Key and channel stay
    // unmasked to let any_key and any_channel through.
    engine_.receive_midi({frame, note_choke_marker, key, channel});
}

void PluginInstance::receive_modulation(std::int32_t frame, std::uint8_t key, std::size_t target, double offset) {
    // Tested before the narrowing to a byte, which would turn 256 into target 0.
    if (target < modulation_target_count) {
        engine_.receive_midi({frame, modulation_marker, key, static_cast<std::uint8_t>(target), offset});
    }
}

void PluginInstance::receive_note_value(std::int32_t frame, std::uint8_t key, std::size_t target, double sync) {
    // The key is bounded here too, unlike in receive_modulation, because a note value belongs to a
    // single voice.
    if (target < modulation_target_count && key < voice_count) {
        engine_.receive_midi({frame, note_value_marker, key, static_cast<std::uint8_t>(target), sync});
    }
}

void PluginInstance::receive_note_expression(std::int32_t frame, std::uint8_t key, NoteExpression expression,
                                             double value) {
    engine_.receive_midi({frame, note_expression_marker, key, static_cast<std::uint8_t>(expression), value});
}

void PluginInstance::render(float* left, float* right, std::uint32_t from, std::uint32_t to) {
    // Testing the order first keeps the unsigned subtraction below from wrapping. With from 64 and
    // to 256, 192 frames are written, starting at left[64] and right[64].
    if (left == nullptr || right == nullptr || to <= from) {
        return;
    }
    engine_.process(*sync_, left + from, right + from, static_cast<std::int32_t>(to - from));
}

// No index or value is checked or clamped at this level; the calls pass on as they came.
void PluginInstance::set_parameter(std::size_t index, double value) { sync_->set_parameter(index, value); }
double PluginInstance::parameter(std::size_t index) const { return sync_->get_parameter(index); }
bool PluginInstance::set_parameter_text(std::size_t index, std::string_view text) {
    return sync_->set_parameter_text(index, text);
}
std::string PluginInstance::parameter_display(std::size_t index) const { return sync_->parameter_display(index); }
std::string PluginInstance::parameter_name(std::size_t index) const { return sync_->parameter_name(index); }
bool PluginInstance::can_be_automated(std::size_t index) const { return sync_->can_be_automated(index); }

void PluginInstance::select_program(std::size_t index) { sync_->set_program(index); }
std::size_t PluginInstance::program() const { return sync_->program(); }
void PluginInstance::set_program_name(std::string_view text) { sync_->set_program_name(text); }
std::string PluginInstance::program_name(std::size_t index) const { return sync_->program_name(index); }
std::string PluginInstance::current_program_name() const { return sync_->current_program_name(); }

std::vector<char> PluginInstance::save_state(StateScope scope) const {
    // SyncState takes the scope as a flag: true for the current program alone, false for the bank.
    return sync_->get_chunk(scope == StateScope::Program);
}

bool PluginInstance::load_state(std::string_view text, StateScope scope) {
    return sync_->set_chunk({text.data(), text.size()}, scope == StateScope::Program);
}

void PluginInstance::set_midi_channel(MidiChannelSetting channel) { sync_->set_midi_channel(channel); }
MidiChannelSetting PluginInstance::midi_channel() const { return sync_->midi_channel(); }

bool PluginInstance::load_tuning_files(const std::filesystem::path& scale, const std::filesystem::path& keymap,
                                       std::string& reason) {
    return sync_->tuning.load_files(scale, keymap, reason);
}

void PluginInstance::reset_tuning() { sync_->tuning.reset(); }

bool PluginInstance::has_tuning_message_note() const { return sync_->tuning.has_message_note(); }

std::optional<std::string> PluginInstance::log_tuning_message_note() {
    std::optional<std::string> note = sync_->tuning.take_message_note();
    // A note can be present but empty: it is answered to the caller yet not logged. Taking it uses
    // it up, so the next call reports only something newer.
    if (note && !note->empty()) {
        log_problem(*note);
    }
    return note;
}

bool PluginInstance::load_bank(std::string_view text, std::string& error) {
    return sync_->set_bank_chunk(text, error);
}

} // namespace quenmira
