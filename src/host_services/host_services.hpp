#pragma once
// What the engine, the bank and the editor ask of the host, whatever the plug-in
// format. Each format's wrapper implements it (VST 2.4 in vst2/, LV2 in lv2/);
// this base answers as a missing host would: tempo 120, every report dropped.
//
// tempo() is called on the audio thread, the reports on the editor's thread, so an
// implementation must be safe to call from both at once.
namespace quenmira {

constexpr double default_tempo = 120.0;

class HostServices {
public:
    virtual ~HostServices() = default;

    // Beats per minute, asked once per rendered chunk. Must not allocate or lock.
    virtual double tempo() { return default_tempo; }

    // A parameter changed by the user in the editor, with the sync value sent.
    virtual void automate(int /*index*/, float /*value*/) {}
    // The start and the end of a gesture that changes a parameter, so a host's
    // touch automation knows which automate calls belong together.
    virtual void begin_edit(int /*index*/) {}
    virtual void end_edit(int /*index*/) {}
    // The current program or a name the host shows changed, or an instance
    // setting saved with the session: the host should read them again and count
    // its session as changed.
    virtual void update_display() {}
};

} // namespace quenmira
