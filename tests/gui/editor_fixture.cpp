/*
 * Records what the editor tells its host and turns element ids and canvas points into window
 * points, so that tests can drive the editor without a window. The static callback finds the live
 * recorder through a file-wide pointer and appends each call under a mutex; the queries work on
 * copies of that list. The test fixture builds the shared state over the recorder's services,
 * drains the marks left by loading, and then creates the editor application.
 */
#include "editor_fixture.hpp"

#include <algorithm>

namespace quenmira::testing {

namespace {
HostRecorder* active_recorder = nullptr;
}

HostRecorder::HostRecorder() {
    effect_.magic = vst2::kEffectMagic;
    active_recorder = this;
}

HostRecorder::~HostRecorder() { active_recorder = nullptr; }

vst2::intptr HostRecorder::callback(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index, vst2::intptr, void*,
                                    float opt) {
    // The callback gets no pointer to the recorder, so it compares effects: calls for another
    // effect, or after the recorder is gone, are dropped.
    if (active_recorder != nullptr && effect == &active_recorder->effect_) {
        const std::lock_guard lock(active_recorder->mutex_);
        active_recorder->calls_.push_back({opcode, index, opt});
    }
    return 0;
}

void HostRecorder::clear() {
    const std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<HostCall> HostRecorder::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<HostCall> HostRecorder::automations() const {
    std::vector<HostCall> found;
    // calls() takes the lock and returns a copy. Locking here as well would deadlock, since
    // std::mutex is not recursive.
    for (const HostCall& call : calls()) {
        if (call.opcode == vst2::audioMasterAutomate) {
            found.push_back(call);
        }
    }
    return found;
}

toolkit::Point centre_of(toolkit::Simulator<Message>& sim, const std::string& id) {
    const auto bounds = sim.bounds_of(id);
    EXPECT_TRUE(bounds) << id;
    // EXPECT does not stop the test, so a missing element still needs some point to return.
    return bounds ? bounds->center() : toolkit::Point{};
}

toolkit::Point on_canvas(toolkit::Simulator<Message>& sim, const toolkit::CanvasProgramBase& program,
                         toolkit::Point local) {
    const toolkit::LayoutNode* canvas = toolkit::find_canvas(sim.user_interface().layout(), &program);
    EXPECT_NE(canvas, nullptr);
    return canvas ? toolkit::Point{canvas->bounds.x + local.x, canvas->bounds.y + local.y} : toolkit::Point{};
}

std::size_t HostRecorder::count_of(vst2::int32 opcode) const {
    const auto all = calls();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [opcode](const HostCall& c) { return c.opcode == opcode; }));
}

// `host` is declared before `state`, so it exists when its services are asked for, and it is
// destroyed after both the state and the application.
EditorTest::EditorTest() : state(create_sync_state(host.services())) {
    // Drop the marks of the built-in bank's import, as a first audio chunk and
    // a first editor frame would.
    audio_changes();
    ParameterChanges editor;
    state->bank.take_editor_changes(editor);
    state->bank.take_preset_list_changed();
    app = std::make_unique<EditorApplication>(state);
}

ParameterChanges EditorTest::audio_changes() {
    ParameterChanges changes{};
    state->bank.get_changed_parameters_from_processing(changes);
    return changes;
}

} // namespace quenmira::testing
