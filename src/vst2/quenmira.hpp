#pragma once
// The plug-in object a VST 2.4 host drives through the effect record: the
// format-neutral instance, and what only this format needs beside it (the chunk
// bytes kept for each caller, the pin and can-do answers, the editor rectangle).
#include "instance/plugin_instance.hpp"
#include "vst2/aeffect.hpp"
#include "vst2/chunk_buffers.hpp"

#include <cstdint>
#include <memory>

namespace quenmira {

class Quenmira {
public:
    // Null (logged) when the built-in bank does not load.
    static std::unique_ptr<Quenmira> create(std::unique_ptr<HostServices> host, std::uint64_t noise_seed);

    // effOpen: opens the log.
    void open() { instance_->open_log(); }

    // effSetSampleRate: see PluginInstance::set_sample_rate.
    void set_sample_rate(float rate) { instance_->set_sample_rate(static_cast<double>(rate)); }

    // effMainsChanged 1: a host resumes processing after suspending it and expects
    // a fresh start (no voice held over, time from 0), as on LV2 activation.
    void resume() { instance_->reset(); }

    // effProcessEvents and processReplacing, on the host's audio thread.
    void process_events(const vst2::VstEvents* events);
    void process(float** outputs, std::int32_t frames);

    // effGetChunk: the bytes stay valid until the calling thread's next call, or
    // until four further calls were made, or until the object goes.
    std::int64_t get_chunk(bool preset_only, void** data);
    // effSetChunk: true when the chunk loaded, false when it was refused.
    bool set_chunk(const void* data, std::int64_t size, bool preset_only);

    // effVendorSpecific with kQuenmiraNoiseSeedTag: the noise restarts from `seed`
    // before the next block (AudioEngine::set_noise_seed).
    void set_noise_seed(std::uint64_t seed) { instance_->set_noise_seed(seed); }
    // effVendorSpecific with kQuenmiraMidiChannelTag: 0 omni, 1-16 a channel;
    // false, changing nothing, for any other value.
    bool set_midi_channel(vst2::intptr value);
    // effVendorSpecific with kQuenmiraTuningTag: true when the tuning was set.
    bool load_tuning(vst2::QuenmiraTuningFiles& files);

    // effCanDo: 1 for what we do, 0 (don't know) for everything else; never -1.
    static vst2::intptr can_do(const char* text);

    // effGetOutputProperties for pin 0 and 1; false for other pins.
    static bool output_properties(vst2::int32 index, vst2::VstPinProperties& properties);

    // effEditGetRect: position (0, 0) and the editor's size in pixels; the
    // reference stays valid, its values are those of the last call.
    const vst2::ERect& editor_rect();

    Gui& editor() { return instance_->editor(); }
    PluginInstance& instance() { return *instance_; }
    const AudioEngine& engine() const { return instance_->engine(); }
    const ChunkBuffers& chunk_buffers() const { return chunks_; }

private:
    explicit Quenmira(std::unique_ptr<PluginInstance> instance) : instance_(std::move(instance)) {}

    std::unique_ptr<PluginInstance> instance_;
    ChunkBuffers chunks_;
    vst2::ERect editor_rect_{};
};

} // namespace quenmira
