/*
 * Loads a VST 2.4 instrument from a shared library and plays the host for it. load() opens the
 * library, calls the entry function, opens and checks the effect, then sets sample rate and block
 * size; after that start() and stop() bracket the calls to process(). The plug-in's own requests
 * come back through the static host_callback, which finds the LoadedPlugin by the effect's user
 * field, or by a thread-local pointer while the entry function runs. The destructor takes
 * everything down in the opposite order.
 */
#include "loaded_plugin.hpp"

#include "render_error.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace quenmira::render {
namespace {

using namespace vst2;

// The plug-in being constructed on this thread: its entry function calls back
// (audioMasterVersion, often more) before the host knows the effect record.
thread_local LoadedPlugin* plugin_being_loaded = nullptr;

// Answers to audioMasterCanDo: 1 what this host does, -1 what it does not, 0 unknown.
intptr host_can_do(std::string_view what) {
    // Names are compared exactly, case included; a name in neither list is answered with 0.
    static constexpr std::array<std::string_view, 4> yes = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                                            "startStopProcess"};
    static constexpr std::array<std::string_view, 11> no = {"receiveVstEvents",
                                                            "receiveVstMidiEvent",
                                                            "receiveVstTimeInfo",
                                                            "reportConnectionChanges",
                                                            "acceptIOChanges",
                                                            "sizeWindow",
                                                            "offline",
                                                            "openFileSelector",
                                                            "closeFileSelector",
                                                            "editFile",
                                                            "shellCategory"};
    if (std::find(yes.begin(), yes.end(), what) != yes.end())
        return 1;
    if (std::find(no.begin(), no.end(), what) != no.end())
        return -1;
    return 0;
}

// The capacity counts the closing null and must be at least 1, since 0 - 1 would wrap to a huge
// size. "Quenmira" with a capacity of 5 is cut to "Quen".
void copy_text(void* destination, std::string_view text, std::size_t capacity) {
    const std::size_t size = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), size);
    static_cast<char*>(destination)[size] = '\0';
}

} // namespace

LoadedPlugin::LoadedPlugin(std::filesystem::path path, int sample_rate, int max_block_size)
    : path_(std::move(path)),
      sample_rate_(sample_rate),
      max_block_size_(max_block_size) {
    // The transport is described once, at a fixed 120 bpm in 4/4; answer() later hands out the
    // address of this record.
    time_info_.sampleRate = sample_rate;
    time_info_.tempo = 120.0;
    time_info_.timeSigNumerator = 4;
    time_info_.timeSigDenominator = 4;
    time_info_.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::load(const std::filesystem::path& path, int sample_rate,
                                                 int max_block_size) {
    // Owned before anything can fail: when a later step throws, the destructor releases just what
    // had been opened by then.
    std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin(path, sample_rate, max_block_size));
    plugin->open_library();
    plugin->dispatch(effOpen);
    // Set before check_instrument, so a plug-in refused there still gets its effClose, while one
    // that failed in open_library gets none.
    plugin->opened_ = true;
    plugin->check_instrument();
    // The two settings travel in different arguments, the rate in opt and the block size in value.
    // Both are sent while the plug-in is still switched off.
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sample_rate));
    plugin->dispatch(effSetBlockSize, 0, max_block_size);
    return plugin;
}

void LoadedPlugin::open_library() {
    const std::string where = "plug-in '" + path_.string() + "'";
    std::error_code error;
    if (!std::filesystem::exists(path_, error))
        throw RenderError("cannot load " + where + ": no such file");
    // RTLD_NODELETE keeps the code mapped after dlclose: plug-ins leave exit handlers
    // and thread-local destructors behind that must still find it.
    library_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library_ == nullptr) {
        // Read once and kept, because dlerror clears its message when called: a second call would
        // return null.
        const char* reason = dlerror();
        throw RenderError("cannot load " + where + ": " + (reason ? reason : "unknown dlopen error"));
    }
    void* symbol = dlsym(library_, "VSTPluginMain");
    if (symbol == nullptr)
        symbol = dlsym(library_, "main"); // entry name of older Linux plug-ins
    if (symbol == nullptr)
        throw RenderError(where + " is not a VST 2.4 plug-in (no VSTPluginMain entry point)");

    const auto entry = reinterpret_cast<VSTPluginMainProc>(symbol);
    // The entry function may call host_callback before effect_->user can be set; for that time
    // this pointer is the only way to the object. It is thread-local, so loads on other threads
    // don't mix.
    plugin_being_loaded = this;
    effect_ = entry(&LoadedPlugin::host_callback);
    plugin_being_loaded = nullptr;
    if (effect_ == nullptr)
        throw RenderError(where + " did not create an effect (its entry point returned null)");
    if (effect_->magic != kEffectMagic) {
        effect_ = nullptr; // not an effect record: nothing of it may be called
        throw RenderError(where + " returned an invalid effect (wrong magic number)");
    }
    if (effect_->dispatcher == nullptr) {
        // With effect_ null the destructor skips stop() and effClose, which would otherwise go
        // through the null dispatcher.
        effect_ = nullptr;
        throw RenderError(where + " returned an effect without a dispatcher");
    }
    // From here on host_callback finds this object through the record, on whatever thread the
    // plug-in calls.
    effect_->user = this;
}

void LoadedPlugin::check_instrument() {
    const std::string where = "plug-in '" + path_.string() + "'";
    // Either sign is enough. The category is asked for only when the flag is missing.
    const bool synth = (effect_->flags & effFlagsIsSynth) != 0 || dispatch(effGetPlugCategory) == kPlugCategSynth;
    if (!synth)
        throw RenderError(where + " is not an instrument (it is an effect)");
    if (effect_->numOutputs < 1)
        throw RenderError(where + " is not an instrument (it has no audio outputs)");
    // The same condition as in process(), which calls effect_->process unchecked when it fails;
    // this check is what makes sure that pointer is set.
    const bool can_replace = (effect_->flags & effFlagsCanReplacing) != 0 && effect_->processReplacing != nullptr;
    if (!can_replace && effect_->process == nullptr)
        throw RenderError(where + " has no audio processing function");
}

LoadedPlugin::~LoadedPlugin() {
    // The order is fixed: processing stops before effClose, and both run before dlclose, since
    // their code lives in the library.
    if (effect_ != nullptr) {
        stop();
        if (opened_)
            dispatch(effClose);
    }
    if (library_ != nullptr)
        dlclose(library_);
}

intptr LoadedPlugin::dispatch(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string LoadedPlugin::name() {
    // Generous buffers: plug-ins are known to write past the sizes the interface names.
    std::array<char, 256> buffer{};
    dispatch(effGetEffectName, 0, 0, buffer.data());
    // Some plug-ins leave the effect name empty, so the product string is tried next, and at last
    // the file's stem: "synth.so" gives "synth".
    if (buffer[0] == '\0')
        dispatch(effGetProductString, 0, 0, buffer.data());
    // Ends the text inside the buffer even if the plug-in filled all 256 bytes without a closing
    // null.
    buffer.back() = '\0';
    return buffer[0] != '\0' ? std::string(buffer.data()) : path_.stem().string();
}

// Does nothing when already running. The plug-in is switched on (value 1) before processing
// starts; stop() undoes the two steps in reverse.
void LoadedPlugin::start() {
    if (running_)
        return;
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    running_ = true;
}

void LoadedPlugin::stop() {
    // Lets the destructor call stop() without knowing whether start() ever ran.
    if (!running_)
        return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    running_ = false;
}

// The outputs must hold numOutputs channels of at least `frames` samples each, and `frames` must
// stay within the block size announced in load().
void LoadedPlugin::process(float** inputs, float** outputs, int frames) {
    if ((effect_->flags & effFlagsCanReplacing) != 0 && effect_->processReplacing != nullptr) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
        return;
    }
    // The older process function adds to its output buffers instead of overwriting them, so
    // without this the previous block would sound again.
    for (int channel = 0; channel < effect_->numOutputs; ++channel)
        std::fill(outputs[channel], outputs[channel] + frames, 0.0f);
    effect_->process(effect_, inputs, outputs, frames);
}

intptr LoadedPlugin::host_callback(AEffect* effect, int32 opcode, int32 /*index*/, intptr value, void* ptr,
                                   float /*opt*/) {
    // The user field is read only from a record with the right magic. A null effect, or a record
    // whose user is not set yet, falls back to the plug-in being loaded on this thread, which is
    // null outside the entry call.
    LoadedPlugin* host = effect != nullptr && effect->magic == kEffectMagic && effect->user != nullptr
                             ? static_cast<LoadedPlugin*>(effect->user)
                             : plugin_being_loaded;
    // Answered before the null check, as it needs no object: 2400 stands for VST 2.4.
    if (opcode == audioMasterVersion)
        return 2400;
    if (host == nullptr)
        return 0;
    return host->answer(opcode, value, ptr);
}

intptr LoadedPlugin::answer(int32 opcode, intptr /*value*/, void* ptr) {
    switch (opcode) {
    // The plug-in receives a pointer into this object, valid only as long as the LoadedPlugin
    // lives.
    case audioMasterGetTime:
        // The whole record is always valid, whatever fields were asked for.
        return reinterpret_cast<intptr>(&time_info_);
    case audioMasterGetSampleRate: return sample_rate_;
    case audioMasterGetBlockSize: return max_block_size_;
    case audioMasterCanDo: return ptr != nullptr ? host_can_do(static_cast<const char*>(ptr)) : 0;
    case audioMasterGetVendorString:
        if (ptr != nullptr)
            copy_text(ptr, "Quenmira", kVstMaxVendorStrLen);
        // The comparison becomes 1 when a text was written and 0 when there was no buffer.
        return ptr != nullptr;
    case audioMasterGetProductString:
        if (ptr != nullptr)
            copy_text(ptr, "quenmira-render", kVstMaxProductStrLen);
        return ptr != nullptr;
    case audioMasterGetVendorVersion: return QUENMIRA_RENDER_VENDOR_VERSION;
    default:
        // audioMasterAutomate, audioMasterIdle, audioMasterProcessEvents and the editor's
        // requests have nothing to act on in an offline render.
        return 0;
    }
}

} // namespace quenmira::render
