#pragma once
// One instance of the instrument, whatever the plug-in format: the engine, the
// shared state with its preset bank, the editor, the log and the rules every
// format follows (the sample rates accepted, how MIDI bytes are read, how the
// state text is saved and loaded). A format's wrapper translates its host's calls
// onto this object, in plain types: indices counted from 0, sync values 0-1,
// text in UTF-8.
//
// Threads: the audio calls (receive_midi, render) come from the host's audio
// thread and neither allocate nor lock; the parameter calls may come from any
// thread; everything else from the host's main or a worker thread. The editor
// runs on a thread of its own in every format.
#include "engine/audio_engine.hpp"
#include "gui/gui.hpp"
#include "host_services/host_services.hpp"
#include "preset_bank/instance_settings.hpp"
#include "tuning/tuning.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenmira {

struct SyncState;

// Whether the state text holds the current program only or the whole bank.
enum class StateScope : std::uint8_t { Program, Bank };

class PluginInstance {
public:
    // The host's own log, where a format has one; called beside our log file.
    using HostLog = std::function<void(std::string_view message)>;

    // Builds the engine from `noise_seed`, the bank with the built-in presets, the
    // shared state and the editor. Null (logged) when the built-in bank does not load.
    static std::unique_ptr<PluginInstance> create(std::unique_ptr<HostServices> host, std::uint64_t noise_seed);
    ~PluginInstance(); // closes an editor the host left open, then the log
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Opens the log file (once; a second call does nothing) and writes which
    // generator plays.
    void open_log();
    void set_host_log(HostLog host_log) { host_log_ = std::move(host_log); }
    // A problem the user should be able to find: in the log file and the host's log.
    void log_problem(std::string_view message) const;

    // Rates outside the engine's range (NaN, 0, or a host's bug such as an integer
    // read as a float) are refused, keeping the rate that plays; the first refusal
    // is logged. True when the rate was taken.
    bool set_sample_rate(double rate);
    double sample_rate() const { return engine_.sample_rate(); }

    // A fresh start of the audio path, when a host starts processing again (LV2
    // activate, VST 2.4 resume): voices, MIDI and time as a new engine has them;
    // parameters, bank and sample rate kept. Not while the audio thread renders.
    void reset() { engine_.reset(); }
    // The noise restarts from `seed` before the next block, so a render can play
    // the same noise twice. Any thread; lock-free.
    void set_noise_seed(std::uint64_t seed) { engine_.set_noise_seed(seed); }

    // Audio thread. One MIDI message as its bytes: a channel message goes to the
    // engine at `frame` of the block rendered next; system exclusive of any length
    // is read in place; anything else (cut short, a data byte first) is skipped.
    void receive_midi(std::int32_t frame, std::span<const std::uint8_t> bytes);
    // Audio thread. A note-on with its velocity 0-1 as a format sends it (0 is a
    // real note), and a note stopped at once without its release (key or channel
    // any_key / any_channel for every one); both go with the MIDI, at `frame`.
    // `channel` 0-15 is filtered by the MIDI channel setting as MIDI is.
    void receive_note_on(std::int32_t frame, std::uint8_t channel, std::uint8_t key, double velocity);
    void receive_note_choke(std::int32_t frame, std::uint8_t channel, std::uint8_t key);
    // Audio thread. A host's modulation of the modulation slots' target at
    // `target` (its position in lfo_target_list), an offset in sync units on top
    // of the value, never stored: of the voice of `key`, or of every voice for
    // any_key (a voice's own offset of a target replaces the global one). Until the
    // next note-on of that key, or for good.
    void receive_modulation(std::int32_t frame, std::uint8_t key, std::size_t target, double offset);
    // Audio thread. A host's value of that target for the note of `key`'s voice
    // alone (a sync value, never stored), played in place of the value set until
    // the key's next note-on; offsets still add to it.
    void receive_note_value(std::int32_t frame, std::uint8_t key, std::size_t target, double sync);
    // Audio thread. A host's expression of the note of `key`'s voice (tuning in
    // semitones on top of the tuning, volume as a gain, pan, and the note's own
    // pressure, brightness and expression sources), until its next note-on.
    void receive_note_expression(std::int32_t frame, std::uint8_t key, NoteExpression expression, double value);
    // Renders frames [from, to) of both outputs; nothing when an output is null.
    void render(float* left, float* right, std::uint32_t from, std::uint32_t to);

    // Parameters (any thread).
    static constexpr std::size_t parameter_count();
    void set_parameter(std::size_t index, double value);
    double parameter(std::size_t index) const;
    bool set_parameter_text(std::size_t index, std::string_view text);
    std::string parameter_display(std::size_t index) const;
    std::string parameter_name(std::size_t index) const;
    bool can_be_automated(std::size_t index) const;

    // Programs.
    static constexpr std::size_t program_count();
    void select_program(std::size_t index);
    std::size_t program() const;
    void set_program_name(std::string_view text);
    std::string program_name(std::size_t index) const;
    std::string current_program_name() const;

    // The state text (header line and JSON) of the current program or the bank;
    // hosts keep it as an opaque chunk. A text that does not load changes nothing
    // and answers false (a refused bank is logged); load_bank says why instead.
    std::vector<char> save_state(StateScope scope) const;
    bool load_state(std::string_view text, StateScope scope);
    bool load_bank(std::string_view text, std::string& error);

    // The MIDI channel this instance hears (omni: every channel), an instance
    // setting saved with the bank state. Any thread; the audio thread takes a
    // change at its next block.
    void set_midi_channel(MidiChannelSetting channel);
    MidiChannelSetting midi_channel() const;

    // The tuning, an instance setting saved with the bank state: equal temperament,
    // a Scala scale with an optional keyboard mapping, or what MIDI Tuning
    // Standard messages made of it. Not on the audio thread; the audio thread
    // plays a tuning set here from its next block on. A scale that does not load
    // changes nothing and answers false, with one line in `reason` naming the
    // file and the line at fault. (The editor, below the instance, calls the same
    // on SyncState::tuning.)
    bool load_tuning_files(const std::filesystem::path& scale, const std::filesystem::path& keymap,
                           std::string& reason);
    void reset_tuning(); // back to twelve-tone equal temperament
    // Writes to the log what the audio thread noted about MIDI tuning messages
    // (one refused, or a bulk dump taken despite its checksum) since the last
    // call, and answers it; nullopt when there is nothing new.
    std::optional<std::string> log_tuning_message_note();
    // Whether there is such a note: lock-free, for the audio thread.
    bool has_tuning_message_note() const;

    // The editor on this instance's state (window and thread made by open()).
    Gui& editor() { return *editor_; }
    std::shared_ptr<SyncState> shared_sync() const { return sync_; }
    SyncState& sync() { return *sync_; }
    const AudioEngine& engine() const { return engine_; }

private:
    PluginInstance(std::shared_ptr<SyncState> sync, std::uint64_t noise_seed);

    AudioEngine engine_;
    std::shared_ptr<SyncState> sync_;
    std::unique_ptr<Gui> editor_;
    HostLog host_log_;
    bool log_opened_ = false;
    bool rate_refusal_logged_ = false;
};

constexpr std::size_t PluginInstance::parameter_count() { return quenmira::parameter_count; }
constexpr std::size_t PluginInstance::program_count() { return PresetBank::preset_count; }

} // namespace quenmira
