#pragma once
// The plug-in object a host drives through the effect record. It owns what the
// audio thread touches (the engine) and shares the preset bank with the host's
// parameter calls and the editor through SyncState.
#include "engine/audio_engine.hpp"
#include "gui/gui.hpp"
#include "host/host_services.hpp"
#include "plugin/chunk_buffers.hpp"
#include "vst2/aeffect.hpp"

#include <cstdint>
#include <memory>

namespace quenmira {

struct SyncState;

class Quenmira {
public:
    // Builds the engine from `noise_seed`, the bank with the built-in presets and
    // the shared state. Null (logged) when the built-in bank does not load.
    static std::unique_ptr<Quenmira> create(std::unique_ptr<HostServices> host, std::uint64_t noise_seed);
    ~Quenmira();
    Quenmira(const Quenmira&) = delete;
    Quenmira& operator=(const Quenmira&) = delete;

    // effOpen: opens the log.
    void open();

    // effSetSampleRate. Rates outside the engine's range (NaN, 0, or a host's bug
    // such as an integer read as a float) are ignored; the first is logged.
    void set_sample_rate(float rate);
    double sample_rate() const { return engine_.sample_rate(); }
    double time_per_sample() const { return engine_.time_per_sample(); }

    // effMainsChanged 1: a host resumes processing after suspending it and expects
    // a fresh start (no voice held over, time from 0), as on LV2 activation.
    void resume();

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
    void set_noise_seed(std::uint64_t seed) { engine_.set_noise_seed(seed); }

    // effCanDo: 1 for what we do, 0 (don't know) for everything else; never -1.
    static vst2::intptr can_do(const char* text);

    // effGetOutputProperties for pin 0 and 1; false for other pins.
    static bool output_properties(vst2::int32 index, vst2::VstPinProperties& properties);

    // The editor (effEditGetRect/Open/Close/Idle). The host is handed it once, at
    // creation; take_editor() answers null afterwards.
    Gui* take_editor();
    Gui* editor() { return editor_.get(); }
    const vst2::ERect& editor_rect() { return editor_->rect(); }
    SyncState& sync() { return *sync_; }
    std::shared_ptr<SyncState> shared_sync() const { return sync_; }
    const AudioEngine& engine() const { return engine_; }
    const ChunkBuffers& chunk_buffers() const { return chunks_; }

private:
    Quenmira(std::shared_ptr<SyncState> sync, std::uint64_t noise_seed);

    AudioEngine engine_;
    std::shared_ptr<SyncState> sync_;
    std::unique_ptr<Gui> editor_;
    bool editor_taken_ = false;
    ChunkBuffers chunks_;
    bool log_opened_ = false;
    bool rate_refusal_logged_ = false;
};

} // namespace quenmira
