/*
 * Loads a VST 2.4 library, drives it through the function pointers in its effect record, and
 * answers the requests it sends back. Those requests enter a static callback, which finds the
 * right TestHost in a registry shared by the instances, or in a per-thread pointer while the entry
 * function is still running. One mutex guards that registry and another guards each host's record
 * of calls. A test must load a plug-in, and find its effect non-null, before it dispatches, sends
 * events, sets parameters or renders.
 */
#include "host/test_host.hpp"

#include "host/keep_mapped.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <map>

namespace quenmira::test {
namespace {

// The callback carries no user pointer: hosts are found by their effect record, and
// during VSTPluginMain (before the record is known) by the loading thread.
std::mutex registry_mutex;
// Guarded by registry_mutex. An entry exists from the return of the entry function until effClose
// has returned.
std::map<vst2::AEffect*, TestHost*> hosts_by_effect;
// Being per thread, this needs no lock, and two threads that load at once each find their own
// host.
thread_local TestHost* loading_host = nullptr;

} // namespace

TestHost::TestHost() = default;

TestHost::~TestHost() { unload(); }

// The whole record is cleared first, so no flag or value from an earlier tempo survives. With
// 120.0 the plug-in sees tempo 120, rate 44100 and the tempo flag alone; with no tempo, answer()
// returns 0 instead of the record's address.
void TestHost::set_tempo(std::optional<double> tempo) {
    tempo_ = tempo;
    time_info_ = {};
    if (tempo) {
        time_info_.tempo = *tempo;
        time_info_.sampleRate = 44100.0;
        time_info_.flags = vst2::kVstTempoValid;
    }
}

bool TestHost::load(const std::string& path) {
    unload();
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load with a message
    // instead of ending a later call.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | keep_mapped);
    if (library_ == nullptr) {
        const char* message = dlerror();
        error_ = message ? message : "dlopen failed";
        return false;
    }
    auto entry = reinterpret_cast<vst2::VSTPluginMainProc>(dlsym(library_, "VSTPluginMain"));
    // The library stays open on this path; the next load() or the destructor closes it through
    // unload().
    if (entry == nullptr) {
        error_ = "no VSTPluginMain";
        return false;
    }
    loading_host = this;
    effect_ = entry(&TestHost::callback);
    // Cleared at once, so a later request on this thread from an unregistered effect gets 0 and
    // not this host's answer.
    loading_host = nullptr;
    if (effect_ != nullptr) {
        std::lock_guard lock(registry_mutex);
        hosts_by_effect[effect_] = this;
    }
    return true;
}

void TestHost::unload() {
    if (effect_ != nullptr) {
        // The order matters: the plug-in may call back while it closes, so its registry entry and
        // its code must still be there. The lock is taken only afterwards, because callback()
        // takes the same non-recursive mutex and would deadlock.
        effect_->dispatcher(effect_, vst2::effClose, 0, 0, nullptr, 0.0f);
        std::lock_guard lock(registry_mutex);
        hosts_by_effect.erase(effect_);
        effect_ = nullptr;
    }
    if (library_ != nullptr) {
        dlclose(library_);
        library_ = nullptr;
    }
}

vst2::intptr TestHost::dispatch(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr, float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string TestHost::text(vst2::int32 opcode, vst2::int32 index, std::size_t capacity) {
    // Poison the buffer so a missing terminator shows up as garbage, not as luck.
    std::vector<char> buffer(capacity + 16, '\x7f');
    dispatch(opcode, index, 0, buffer.data());
    // The search stops at `capacity`, so an unterminated answer comes back as exactly that many
    // characters. The 16 extra bytes only absorb a small overrun.
    const auto end = std::find(buffer.begin(), buffer.begin() + capacity, '\0');
    return std::string(buffer.begin(), end);
}

void TestHost::set_parameter(vst2::int32 index, float value) { effect_->setParameter(effect_, index, value); }

float TestHost::get_parameter(vst2::int32 index) { return effect_->getParameter(effect_, index); }

// The list holds pointers into `events`, which is sized up front so that its elements never move.
// Both buffers die when this returns, so the plug-in can use them only during the call.
vst2::intptr TestHost::send_midi(const std::vector<MidiMessage>& messages) {
    std::vector<vst2::VstMidiEvent> events(messages.size());
    std::vector<unsigned char> storage(sizeof(vst2::VstEvents) + messages.size() * sizeof(void*));
    auto* list = reinterpret_cast<vst2::VstEvents*>(storage.data());
    list->numEvents = static_cast<vst2::int32>(messages.size());
    list->reserved = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        vst2::VstMidiEvent& event = events[i];
        event = {};
        event.type = vst2::kVstMidiType;
        event.byteSize = sizeof(vst2::VstMidiEvent);
        event.deltaFrames = messages[i].delta_frames;
        // Where char is signed, a status of 0x90 is stored as -112; the bits are unchanged.
        event.midiData[0] = static_cast<char>(messages[i].status);
        event.midiData[1] = static_cast<char>(messages[i].data1);
        event.midiData[2] = static_cast<char>(messages[i].data2);
        list->events[i] = reinterpret_cast<vst2::VstEvent*>(&event);
    }
    return dispatch(vst2::effProcessEvents, 0, 0, list);
}

vst2::intptr TestHost::send_sysex(const std::vector<std::uint8_t>& message, vst2::int32 delta_frames) {
    std::vector<char> dump(message.begin(), message.end()); // the host owns the bytes for the call
    vst2::VstMidiSysexEvent event{};
    event.type = vst2::kVstSysExType;
    event.byteSize = sizeof event;
    event.deltaFrames = delta_frames;
    event.dumpBytes = static_cast<vst2::int32>(dump.size());
    event.sysexDump = dump.data();
    std::vector<unsigned char> storage(sizeof(vst2::VstEvents));
    auto* list = reinterpret_cast<vst2::VstEvents*>(storage.data());
    list->numEvents = 1;
    list->reserved = 0;
    list->events[0] = reinterpret_cast<vst2::VstEvent*>(&event);
    return dispatch(vst2::effProcessEvents, 0, 0, list);
}

// The inputs are null, so this suits only plug-ins that read no audio. Frames the plug-in leaves
// unwritten stay silent, as the buffers start at zero.
StereoBlock TestHost::process(vst2::int32 frames) {
    StereoBlock block{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    float* outputs[2] = {block.left.data(), block.right.data()};
    effect_->processReplacing(effect_, nullptr, outputs, frames);
    return block;
}

void TestHost::set_call_observer(std::function<void(const HostCall&)> observer) {
    std::lock_guard lock(calls_mutex_);
    observer_ = std::move(observer);
}

std::vector<HostCall> TestHost::calls() const {
    std::lock_guard lock(calls_mutex_);
    return calls_;
}

std::vector<HostCall> TestHost::calls_of(vst2::int32 opcode) const {
    std::vector<HostCall> matching;
    for (const HostCall& call : calls())
        if (call.opcode == opcode)
            matching.push_back(call);
    return matching;
}

void TestHost::clear_calls() {
    std::lock_guard lock(calls_mutex_);
    calls_.clear();
}

vst2::intptr TestHost::callback(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index, vst2::intptr value,
                                void*, float opt) {
    TestHost* host = nullptr;
    {
        // Held for the lookup only, so an observer that takes long in answer() does not block
        // other hosts.
        std::lock_guard lock(registry_mutex);
        if (const auto found = hosts_by_effect.find(effect); found != hosts_by_effect.end())
            host = found->second;
    }
    if (host == nullptr)
        host = loading_host;
    if (host == nullptr)
        return 0;
    return host->answer(opcode, index, value, opt);
}

vst2::intptr TestHost::answer(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, float opt) {
    if (opcode == vst2::audioMasterGetTime) {
        ++time_requests_;
    } else {
        const HostCall call{opcode, index, value, opt, std::this_thread::get_id()};
        std::function<void(const HostCall&)> observer;
        {
            std::lock_guard lock(calls_mutex_);
            calls_.push_back(call);
            // Copied under the lock but called outside it, so the observer may itself use calls()
            // or clear_calls(), which take the same mutex.
            observer = observer_;
        }
        if (observer)
            observer(call);
    }
    switch (opcode) {
    case vst2::audioMasterVersion: return version_reply_;
    case vst2::audioMasterGetTime: return tempo_ ? reinterpret_cast<vst2::intptr>(&time_info_) : 0;
    case vst2::audioMasterGetSampleRate: return 44100;
    case vst2::audioMasterGetBlockSize: return 512;
    default: return 0;
    }
}

std::string built_plugin_path() {
#ifdef QUENMIRA_PLUGIN_PATH
    return QUENMIRA_PLUGIN_PATH;
#else
    return "quenmira.so";
#endif
}

} // namespace quenmira::test
