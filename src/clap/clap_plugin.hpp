#pragma once
// The plug-in object a CLAP host drives: the format-neutral instance, and what
// only this format needs beside it (the host's extensions, the note ids of the
// sounding voices, a scratch output for hosts that connect none). plugin_table.cpp
// turns the interface's C calls into calls of this object.
#include "clap/clap_abi.hpp"
#include "clap/clap_host_services.hpp"
#include "clap/note_tracker.hpp"
#include "instance/plugin_instance.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quenmira::clap {

class ClapPlugin {
public:
    // Null (logged) when the built-in bank does not load. Calls nothing of the host.
    static std::unique_ptr<ClapPlugin> create(const clap_host* host, std::uint64_t noise_seed);
    // Closes an open editor first: what it still reports reaches the host's
    // request_flush while everything it needs is there.
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    // plugin->init: the host's extensions are asked for here, once.
    bool init();
    bool activate(double sample_rate, std::uint32_t max_frames);
    void reset();
    clap_process_status process(const clap_process& process);

    // clap.params
    bool parameter_value(clap_id id, double& plain) const;
    void flush(const clap_input_events* in, const clap_output_events* out);

    // plugin->on_main_thread: a state change beside the parameters (a program
    // or setting chosen in the editor) is told to the host, and what the engine
    // noted of a tuning message is written to the log.
    void on_main_thread();

    // clap.gui, embedded X11 only. The editor opens when it has a parent and is
    // shown, and closes (its thread stopped) when hidden or destroyed.
    bool gui_create();
    void gui_destroy();
    bool gui_set_parent(unsigned long x11_window);
    bool gui_show();
    bool gui_hide();

    // clap.state
    bool save(const clap_ostream& stream) const;
    bool load(const clap_istream& stream);

    // clap.tail: unbounded while a voice sounds (a held note sounds until its
    // note-off), 0 once every voice is silent. Any thread.
    std::uint32_t tail() const;

    PluginInstance& instance() { return *instance_; }
    clap_plugin* record() { return &record_; }

private:
    ClapPlugin(const clap_host* host, std::unique_ptr<PluginInstance> instance, ClapHostServices& services);

    void read_event(const clap_event_header& event, const clap_output_events* out);
    void read_note(const clap_event_note& note, std::uint16_t type, const clap_output_events* out);
    void read_midi(const clap_event_midi& midi, const clap_output_events* out);
    void start_note(const HostNote& note, const clap_output_events* out, std::uint32_t time);
    void read_parameter(const clap_event_param_value& event);
    void read_modulation(const clap_event_param_mod& event);
    void read_expression(const clap_event_note_expression& event);
    // Renders block frames [rendered_, to) into the host's outputs (or scratch).
    void render_to(std::uint32_t to);
    void push_note_end(const HostNote& note, std::uint32_t time, const clap_output_events* out) const;
    // The editor's values and gestures, as output events at frame 0.
    void push_editor_reports(const clap_output_events* out);
    std::uint8_t channel_for_wildcard() const;
    // Audio thread: asks for the main thread once a tuning message note waits.
    void request_message_note_log();

    const clap_host* host_;
    std::unique_ptr<PluginInstance> instance_;
    ClapHostServices& services_;
    clap_plugin record_{};
    const clap_host_log* host_log_ = nullptr;
    const clap_host_params* host_params_ = nullptr;
    const clap_host_state* host_state_ = nullptr;
    bool gui_created_ = false;
    unsigned long gui_parent_ = 0;

    std::atomic<bool> sounding_{false}; // a voice sounded at the end of the last block
    std::atomic<bool> message_note_requested_{false}; // the main thread is asked to log a note
    NoteTracker notes_;
    std::int64_t stream_frames_ = 0; // frames rendered since the engine's last reset
    // The block being processed.
    float* left_ = nullptr;
    float* right_ = nullptr;
    std::uint32_t frames_ = 0;
    std::uint32_t rendered_ = 0;
    std::vector<float> scratch_; // two channels of max_frames, for missing outputs
    std::uint32_t scratch_frames_ = 0;
};

} // namespace quenmira::clap
