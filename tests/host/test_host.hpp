#pragma once
// A small VST 2.4 host for tests: loads a plug-in with dlopen and VSTPluginMain,
// records every request the plug-in sends, and answers them as the test sets.
#include "vst2/aeffect.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quenmira::test {

struct HostCall {
    vst2::int32 opcode;
    vst2::int32 index;
    vst2::intptr value;
    float opt;
    std::thread::id thread; // the thread that made it
};

struct MidiMessage {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    vst2::int32 delta_frames = 0;
};

struct StereoBlock {
    std::vector<float> left;
    std::vector<float> right;
};

class TestHost {
public:
    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // What the host answers: audioMasterVersion, and audioMasterGetTime (null when
    // no tempo is set).
    void set_version_reply(vst2::intptr version) { version_reply_ = version; }
    void set_tempo(std::optional<double> tempo);
    // Called for each recorded request, on the thread that makes it, after it is
    // recorded and before it is answered: a host that takes its time, or hands the
    // call over to a thread of its own. Set it while no editor runs.
    void set_call_observer(std::function<void(const HostCall&)> observer);

    // dlopen + VSTPluginMain. False (with error()) when the library or the entry
    // cannot be found; true with effect() == nullptr when the plug-in declined.
    bool load(const std::string& path);
    const std::string& error() const { return error_; }
    vst2::AEffect* effect() const { return effect_; }

    vst2::intptr dispatch(vst2::int32 opcode, vst2::int32 index = 0, vst2::intptr value = 0, void* ptr = nullptr,
                          float opt = 0.0f);
    // A text query (name, display, vendor ...) into a buffer of `capacity` bytes.
    std::string text(vst2::int32 opcode, vst2::int32 index = 0, std::size_t capacity = 64);

    void set_parameter(vst2::int32 index, float value);
    float get_parameter(vst2::int32 index);

    vst2::intptr send_midi(const std::vector<MidiMessage>& messages);
    // One system exclusive message (F0 ... F7) as a VstMidiSysexEvent.
    vst2::intptr send_sysex(const std::vector<std::uint8_t>& message, vst2::int32 delta_frames = 0);
    StereoBlock process(vst2::int32 frames);

    // Calls effClose (if still loaded) and dlclose.
    void unload();

    // Every request except audioMasterGetTime, which comes once per rendered chunk
    // and is only counted (recording it would allocate on the audio thread).
    std::vector<HostCall> calls() const;
    std::vector<HostCall> calls_of(vst2::int32 opcode) const;
    void clear_calls();
    long time_requests() const { return time_requests_.load(); }

private:
    static vst2::intptr callback(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index, vst2::intptr value,
                                 void* ptr, float opt);
    vst2::intptr answer(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, float opt);

    void* library_ = nullptr;
    vst2::AEffect* effect_ = nullptr;
    std::string error_;
    vst2::intptr version_reply_ = 2400;
    std::optional<double> tempo_;
    vst2::VstTimeInfo time_info_{};
    mutable std::mutex calls_mutex_;
    std::vector<HostCall> calls_;
    std::function<void(const HostCall&)> observer_;
    std::atomic<long> time_requests_{0};
};

// Path of the built quenmira.so.
std::string built_plugin_path();

} // namespace quenmira::test
