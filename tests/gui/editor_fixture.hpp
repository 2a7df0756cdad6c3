#pragma once
// A shared state with the built-in bank and a recording host callback, and an
// editor application over it, for driving the editor without a window.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/editor_application.hpp"
#include "gui/toolkit/simulator.hpp"
#include "vst2/vst2_host_services.hpp"
#include "preset_bank/sync_state.hpp"
#include "vst2/aeffect.hpp"

namespace quenmira::testing {

struct HostCall {
    vst2::int32 opcode;
    vst2::int32 index;
    float value;
};

// Records every host call it receives (from any thread); one recorder per
// test at a time.
class HostRecorder {
public:
    HostRecorder();
    ~HostRecorder();
    HostRecorder(const HostRecorder&) = delete;
    HostRecorder& operator=(const HostRecorder&) = delete;

    HostHandle handle() { return {&HostRecorder::callback, &effect_}; }
    std::unique_ptr<HostServices> services() { return std::make_unique<Vst2HostServices>(handle()); }
    std::vector<HostCall> calls() const;
    std::vector<HostCall> automations() const;
    std::size_t count_of(vst2::int32 opcode) const;
    void clear();
    vst2::AEffect& effect() { return effect_; }

private:
    static vst2::intptr callback(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index, vst2::intptr value,
                                 void* ptr, float opt);
    vst2::AEffect effect_{};
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
};

inline std::size_t op1_pan_index() { return 3; }

// Window points in the editor as sim lays it out: the centre of the element
// with this id, and a point given in a canvas's own units. A missing element
// or canvas fails the test.
toolkit::Point centre_of(toolkit::Simulator<Message>& sim, const std::string& id);
toolkit::Point on_canvas(toolkit::Simulator<Message>& sim, const toolkit::CanvasProgramBase& program,
                         toolkit::Point local);

class EditorTest : public ::testing::Test {
protected:
    EditorTest();

    const Preset& current() const { return state->bank.current_preset(); }
    double stored(std::size_t index) const { return current().parameters[index].value.get(); }
    // Takes the audio side's marks: the values it would apply at its next chunk.
    ParameterChanges audio_changes();

    HostRecorder host;
    std::shared_ptr<SyncState> state;
    std::unique_ptr<EditorApplication> app;
};

} // namespace quenmira::testing
