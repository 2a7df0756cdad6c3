// The editor in a real X11 window, opened through the plug-in's dispatcher and
// driven with real pointer events (xdotool), as a host and a user would.
#include "host/cases/plugin_fixture.hpp"
#include "host/editor_layout.hpp"
#include "host/x11_parent_window.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace quenmira::test;

namespace {

// Operator 1's release handle with the first built-in preset (the lowest strip).
constexpr int release_handle_x = 636;
constexpr int release_handle_y = 483;
// The preset list, and its third entry once open (24-unit entries below the box).
constexpr int preset_list_x = 827;
constexpr int preset_list_y = 49;
constexpr int third_preset_y = 62 + 2 * 24 + 12;

// A joined thread can stay listed in /proc for a moment after it ended.
std::size_t settled_thread_count(std::size_t expected) {
    for (int i = 0; i < 100 && thread_count() != expected; ++i)
        wait_ms(10);
    return thread_count();
}

class EditorWindow : public LoadedPlugin {
protected:
    void SetUp() override {
        LoadedPlugin::SetUp();
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server (test.sh starts Xvfb)";
        parent_ = std::make_unique<X11ParentWindow>(editor_width, editor_height);
        if (!parent_->available())
            GTEST_SKIP() << "cannot connect to the X server";
    }
    void TearDown() override {
        if (parent_ && host_.effect() != nullptr)
            host_.dispatch(vst2::effEditClose);
        parent_.reset();
        LoadedPlugin::TearDown();
    }

    bool open_editor() {
        if (host_.dispatch(vst2::effEditOpen, 0, 0, parent_->as_parent_pointer()) != 1)
            return false;
        return parent_->wait_for_children(1, 3000);
    }

    // Opens the editor and waits for its first frame on screen (operator 1's release
    // handle drawn white): pointer events before it find no view to act on.
    bool open_drawn_editor() { return open_editor() && wait_until_drawn(); }
    bool wait_until_drawn() {
        return wait_for([&] { return brightness_at(release_handle_x, release_handle_y) > 3 * 200; },
                        std::chrono::milliseconds(5000));
    }
    // Red + green + blue of one pixel of the editor window.
    int brightness_at(int x, int y) const {
        const std::uint32_t editor = editor_window();
        if (editor == 0)
            return 0;
        const std::uint32_t p = parent_->pixel(editor, x, y);
        return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
    }
    // Waits until the host has heard the end of a gesture on `index`, then a moment
    // more, so that anything wrongly sent after it is seen too.
    void wait_for_gesture_end(vst2::int32 index) {
        wait_for(
            [&] {
                const std::string marks = gesture_marks(index);
                return !marks.empty() && marks.back() == 'E';
            },
            std::chrono::milliseconds(3000));
        wait_ms(150);
    }

    std::string xdotool(const std::string& arguments) const { return "xdotool " + arguments; }
    std::string at(int x, int y) const {
        return "mousemove --window " + std::to_string(parent_->xid()) + " " + std::to_string(x) + " " +
               std::to_string(y);
    }
    std::uint32_t editor_window() const {
        const auto children = parent_->children();
        return children.empty() ? 0 : children.front();
    }

    // The host's gesture view of one parameter: B for audioMasterBeginEdit, A for
    // each audioMasterAutomate, E for audioMasterEndEdit, in the order sent.
    std::string gesture_marks(vst2::int32 index) const { return gesture_marks_of(host_.calls(), index); }
    static std::string gesture_marks_of(const std::vector<HostCall>& calls, vst2::int32 index) {
        std::string marks;
        for (const HostCall& call : calls) {
            if (call.index != index)
                continue;
            if (call.opcode == vst2::audioMasterBeginEdit)
                marks += 'B';
            else if (call.opcode == vst2::audioMasterAutomate)
                marks += 'A';
            else if (call.opcode == vst2::audioMasterEndEdit)
                marks += 'E';
        }
        return marks;
    }

    std::unique_ptr<X11ParentWindow> parent_;
};

} // namespace

TEST_F(EditorWindow, OpensAsAChildOfTheHostWindowAndClosesWithoutLeavingAThread) {
    const std::size_t threads_before = thread_count();
    ASSERT_TRUE(open_editor());
    EXPECT_GT(thread_count(), threads_before) << "the editor runs on its own thread";
    EXPECT_EQ(host_.dispatch(vst2::effEditOpen, 0, 0, parent_->as_parent_pointer()), 0)
        << "a second open without close is refused";
    wait_ms(300);
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/editor_window.png"));

    host_.dispatch(vst2::effEditClose);
    EXPECT_TRUE(parent_->children().empty()) << "the child window is destroyed before effEditClose returns";
    EXPECT_EQ(settled_thread_count(threads_before), threads_before);

    ASSERT_TRUE(open_editor()) << "reopening after close works";
    wait_ms(100);
    host_.unload(); // effClose with the window still open
    EXPECT_EQ(settled_thread_count(threads_before), threads_before);
    EXPECT_TRUE(parent_->children().empty());
}

TEST_F(EditorWindow, DraggingTheVolumeKnobAutomatesTheHostAndReachesTheSound) {
    host_.send_midi({{0x90, 69, 127, 0}});
    const double quiet = rms_of_blocks([&] { return host_.process(512); }, 30);
    ASSERT_GT(quiet, 0.0);

    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();
    // On a loaded machine the editor may take its first frame late and miss a drag
    // made before it: the drag is made again until the host hears of one.
    const auto automated = [&] { return !host_.calls_of(vst2::audioMasterAutomate).empty(); };
    for (int attempt = 0; attempt < 3 && !automated(); ++attempt) {
        ASSERT_EQ(run_command(xdotool(at(volume_knob_x, volume_knob_y) + " mousedown 1 sleep 0.05 " +
                                      at(volume_knob_x, volume_knob_y - 60) + " sleep 0.05 mouseup 1")),
                  0);
        wait_for(automated, std::chrono::milliseconds(2000));
    }
    wait_ms(100);

    const auto automation = host_.calls_of(vst2::audioMasterAutomate);
    ASSERT_FALSE(automation.empty()) << "the host hears of the drag";
    for (const HostCall& call : automation)
        EXPECT_EQ(call.index, 0);
    const float value = host_.get_parameter(0);
    EXPECT_GT(value, 0.5f) << "dragging up raises the master volume";
    EXPECT_FLOAT_EQ(automation.back().opt, value);

    rms_of_blocks([&] { return host_.process(512); }, 4); // the glide to the new volume takes 512 samples
    const double loud = rms_of_blocks([&] { return host_.process(512); }, 30);
    EXPECT_GT(loud, quiet * 1.2) << "the audio side applied the new volume";
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/editor_after_drag.png"));
}

TEST_F(EditorWindow, EnvelopeHandleDragAndMatrixClickAutomateTheHost) {
    // Operator 1's release handle sits at the end of the default 0.25 s release.
    // The matrix's middle circle of operator 4's row aims it at operator 2.
    constexpr int op4_to_op2_circle_x = 851;
    constexpr int op4_to_op2_circle_y = 699;
    const float release_before = host_.get_parameter(14);

    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();
    ASSERT_EQ(run_command(xdotool(at(release_handle_x, release_handle_y) + " sleep 0.05 mousedown 1 sleep 0.05 " +
                                  at(release_handle_x + 60, release_handle_y) + " sleep 0.05 mouseup 1")),
              0);
    wait_ms(100);
    ASSERT_EQ(run_command(xdotool(at(op4_to_op2_circle_x, op4_to_op2_circle_y) + " sleep 0.05 click 1")), 0);
    wait_ms(200);

    bool release_automated = false;
    bool routing_automated = false;
    for (const HostCall& call : host_.calls_of(vst2::audioMasterAutomate)) {
        release_automated = release_automated || call.index == 14;
        routing_automated = routing_automated || (call.index == 48 && call.opt == 0.5f);
    }
    EXPECT_TRUE(release_automated) << "dragging the release handle automates \"Op. 1 release time\"";
    EXPECT_GT(host_.get_parameter(14), release_before);
    EXPECT_TRUE(routing_automated) << "the circle aims operator 4 at operator 2";
    EXPECT_EQ(host_.get_parameter(48), 0.5f);
    EXPECT_EQ(host_.text(vst2::effGetParamDisplay, 48, 32), "Operator 2");
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/editor_after_envelope_and_matrix.png"));
}

TEST_F(EditorWindow, EndsCleanlyWhenTheHostDestroysItsWindow) {
    const std::size_t threads_before = thread_count();
    ASSERT_TRUE(open_editor());
    wait_ms(100);
    parent_->destroy();
    wait_ms(100);
    host_.dispatch(vst2::effEditClose);
    EXPECT_EQ(settled_thread_count(threads_before), threads_before);

    parent_ = std::make_unique<X11ParentWindow>(editor_width, editor_height);
    ASSERT_TRUE(open_editor()) << "a new host window gets a new editor";
}

// "B", then automates, then "E", and nothing after it.
bool is_one_gesture(const std::string& marks) {
    return marks.size() >= 3 && marks.front() == 'B' && marks.back() == 'E' &&
           marks.find_first_not_of('A', 1) == marks.size() - 1;
}

TEST_F(EditorWindow, AKnobDragIsOneGestureFromBeginToEnd) {
    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();
    std::string moves;
    for (int dy = 5; dy <= 40; dy += 5)
        moves += at(volume_knob_x, volume_knob_y - dy) + " sleep 0.02 ";
    ASSERT_EQ(
        run_command(xdotool(at(volume_knob_x, volume_knob_y) + " mousedown 1 sleep 0.05 " + moves + "mouseup 1")), 0);
    wait_for_gesture_end(0); // a frame after the release
    const std::string marks = gesture_marks(0);
    EXPECT_TRUE(is_one_gesture(marks)) << marks;
    EXPECT_GE(marks.size(), 5u) << "several automates inside: " << marks;
    EXPECT_GT(host_.get_parameter(0), 0.5f);
    for (const HostCall& call : host_.calls())
        EXPECT_EQ(call.index, 0) << "opcode " << call.opcode;
}

TEST_F(EditorWindow, ADoubleClickResetsTheKnobInOneGesture) {
    host_.set_parameter(0, 0.8f);
    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();
    ASSERT_EQ(run_command(xdotool(at(volume_knob_x, volume_knob_y) + " sleep 0.05 click --repeat 2 --delay 80 1")),
              0);
    wait_for_gesture_end(0);
    EXPECT_EQ(gesture_marks(0), "BAE");
    const auto automation = host_.calls_of(vst2::audioMasterAutomate);
    ASSERT_EQ(automation.size(), 1u);
    EXPECT_FLOAT_EQ(automation[0].opt, 0.5f) << "the knob's default";
    EXPECT_FLOAT_EQ(host_.get_parameter(0), 0.5f);
}

TEST_F(EditorWindow, AViewHiddenMidDragEndsTheGesture) {
    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();
    ASSERT_EQ(run_command(xdotool(at(volume_knob_x, volume_knob_y) + " mousedown 1 sleep 0.05 " +
                                  at(volume_knob_x, volume_knob_y - 10) + " sleep 0.05 " +
                                  at(volume_knob_x, volume_knob_y - 20) + " sleep 0.05")),
              0);
    wait_for([&] { return gesture_marks(0).find('A') != std::string::npos; }, std::chrono::milliseconds(3000));
    const std::string begun = gesture_marks(0);
    // The window loses the pointer with its view: the release will not come to it.
    parent_->unmap();
    wait_for_gesture_end(0);
    const std::string ended = gesture_marks(0);
    parent_->map();
    run_command(xdotool("mouseup 1"));
    wait_ms(200);
    EXPECT_EQ(begun.substr(0, 1), "B") << "the drag had begun";
    EXPECT_TRUE(is_one_gesture(ended)) << ended << ": ended without a release";
    EXPECT_EQ(gesture_marks(0), ended) << "nothing after the end";
}

// Whether a thread of this process sleeps (state S in /proc): the host's thread
// does once it waits inside effEditClose for the editor thread to stop.
bool is_asleep(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'S';
}

// The host closes the editor during a knob drag whose last moves the editor has not
// read yet. What the editor still owes the host, the drag's last value and then the
// end of its gesture, comes from the host's own thread before effEditClose returns;
// nothing comes from the editor thread once the host is inside effEditClose.
TEST_F(EditorWindow, ClosingMidDragSendsWhatIsStillDueFromTheHostsThreadInOrder) {
    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();
    const std::thread::id host_thread = std::this_thread::get_id();
    const pid_t host_tid = gettid();
    std::atomic<bool> drag_heard{false};
    std::atomic<bool> closing{false};
    // The drag's first automate holds the editor thread until the host waits in
    // effEditClose, so that the drag's later moves are still unread then.
    host_.set_call_observer([&](const HostCall& call) {
        if (call.opcode != vst2::audioMasterAutomate || call.thread == host_thread || drag_heard.exchange(true))
            return;
        wait_for([&] { return closing && is_asleep(host_tid); }, std::chrono::milliseconds(5000));
    });
    ASSERT_EQ(run_command(xdotool(at(volume_knob_x, volume_knob_y) + " mousedown 1 sleep 0.05 " +
                                  at(volume_knob_x, volume_knob_y - 10))),
              0);
    ASSERT_TRUE(wait_for([&] { return drag_heard.load(); }, std::chrono::milliseconds(3000))) << "no drag heard";
    ASSERT_EQ(run_command(xdotool(at(volume_knob_x, volume_knob_y - 20) + " sleep 0.02 " +
                                  at(volume_knob_x, volume_knob_y - 30))),
              0);
    wait_ms(100); // the server has passed the moves on to the editor's connection
    const std::size_t before_close = host_.calls().size();
    closing = true;
    host_.dispatch(vst2::effEditClose);
    const std::vector<HostCall> calls = host_.calls();
    host_.set_call_observer(nullptr);
    run_command(xdotool("mouseup 1"));

    std::vector<HostCall> due(calls.begin() + static_cast<std::ptrdiff_t>(before_close), calls.end());
    for (const HostCall& call : due)
        EXPECT_EQ(call.thread, host_thread)
            << "opcode " << call.opcode << " from the editor thread inside effEditClose";
    EXPECT_EQ(gesture_marks_of(due, 0), "AE") << "the drag's last value, then the end of its gesture";
    const auto automation = host_.calls_of(vst2::audioMasterAutomate);
    ASSERT_FALSE(automation.empty());
    EXPECT_FLOAT_EQ(automation.back().opt, host_.get_parameter(0)) << "the host heard the value the bank holds";
    EXPECT_GT(host_.get_parameter(0), 0.5f) << "all three moves raised the volume";
    EXPECT_TRUE(is_one_gesture(gesture_marks(0))) << gesture_marks(0);
    EXPECT_TRUE(parent_->children().empty());
}

// A host that runs every callback on its GUI thread, as some hosts do: a call made
// on another thread is handed over to the GUI thread and waits until it is taken
// there. A call that waits in vain (the GUI thread is stuck inside effEditClose,
// waiting for the calling thread) gives up after a deadline, so that such a
// deadlock fails the test instead of hanging it.
class GuiThreadHost {
public:
    explicit GuiThreadHost(TestHost& host) : host_(host), thread_([this] { loop(); }) {
        host_.set_call_observer([this](const HostCall& call) {
            if (call.thread != thread_.get_id() && !run([] {}, std::chrono::milliseconds(3000)))
                ++calls_waited_in_vain_;
        });
    }
    ~GuiThreadHost() {
        host_.set_call_observer(nullptr);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Runs task on the GUI thread; false when it has not finished within timeout.
    bool run(std::function<void()> task, std::chrono::milliseconds timeout) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back([task = std::move(task), done] {
                task();
                *done = true;
            });
        }
        wake_.notify_all();
        return wait_for([&] { return done->load(); }, timeout);
    }
    int calls_waited_in_vain() const { return calls_waited_in_vain_; }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    TestHost& host_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::atomic<int> calls_waited_in_vain_{0};
    std::thread thread_;
};

TEST_F(EditorWindow, AHostThatRunsCallbacksOnItsGuiThreadIsNotStuckByACloseMidDrag) {
    GuiThreadHost gui(host_);
    bool opened = false;
    ASSERT_TRUE(gui.run([&] { opened = open_editor(); }, std::chrono::milliseconds(5000)));
    ASSERT_TRUE(opened && wait_until_drawn());
    host_.clear_calls();
    ASSERT_EQ(run_command(xdotool(at(volume_knob_x, volume_knob_y) + " mousedown 1 sleep 0.05 " +
                                  at(volume_knob_x, volume_knob_y - 10) + " sleep 0.05 " +
                                  at(volume_knob_x, volume_knob_y - 20))),
              0);
    ASSERT_TRUE(
        wait_for([&] { return gesture_marks(0).find('A') != std::string::npos; }, std::chrono::milliseconds(3000)))
        << "the drag reached the host through its GUI thread";
    wait_ms(100);
    const bool closed = gui.run([&] { host_.dispatch(vst2::effEditClose); }, std::chrono::milliseconds(10000));
    run_command(xdotool("mouseup 1"));
    ASSERT_TRUE(closed) << "effEditClose did not return";
    EXPECT_EQ(gui.calls_waited_in_vain(), 0)
        << "the editor thread called the host while the host's GUI thread was inside effEditClose "
           "waiting for it: a deadlock in a host that runs callbacks on its GUI thread";
    EXPECT_TRUE(is_one_gesture(gesture_marks(0))) << gesture_marks(0);
    EXPECT_TRUE(parent_->children().empty());
}

TEST_F(EditorWindow, ChoosingAPresetInTheListUpdatesTheHostsDisplay) {
    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();
    ASSERT_EQ(run_command(xdotool(at(preset_list_x, preset_list_y) + " sleep 0.05 click 1 sleep 0.2 " +
                                  at(preset_list_x, third_preset_y) + " sleep 0.05 click 1")),
              0);
    wait_for([&] { return !host_.calls_of(vst2::audioMasterUpdateDisplay).empty(); },
             std::chrono::milliseconds(3000));
    wait_ms(150);
    EXPECT_EQ(host_.dispatch(vst2::effGetProgram), 2);
    EXPECT_EQ(host_.calls_of(vst2::audioMasterUpdateDisplay).size(), 1u) << "the host reads program and name again";
    EXPECT_TRUE(host_.calls_of(vst2::audioMasterAutomate).empty());
}

TEST_F(EditorWindow, LeavingTheWindowFromAHoveredHandleClearsItsHover) {
    ASSERT_TRUE(open_drawn_editor()) << "an idle handle is white";
    const auto brightness = [&] { return brightness_at(release_handle_x, release_handle_y); };
    ASSERT_EQ(run_command(xdotool(at(release_handle_x, release_handle_y))), 0);
    ASSERT_TRUE(wait_for([&] { return brightness() < 3 * 60; }, std::chrono::milliseconds(2000)))
        << "hovered, it turns black";
    // Straight out of the window, with no move over the canvas on the way.
    ASSERT_EQ(run_command(xdotool("mousemove 1200 1000")), 0);
    EXPECT_TRUE(wait_for([&] { return brightness() > 3 * 200; }, std::chrono::milliseconds(2000)))
        << "the hover is gone with the pointer";
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/editor_after_leave.png"));
}

// The size a host is told before opening, at the desktop's scale (Xft.dpi on
// an X server of the test's own), is the size the window then has.
class EditorWindowScale : public LoadedPlugin {
protected:
    void SetUp() override {
        LoadedPlugin::SetUp();
        server_ = std::make_unique<PrivateXServer>();
        if (server_->missing())
            GTEST_SKIP() << "no Xvfb to start";
        ASSERT_TRUE(server_->ready()) << server_->problem();
    }
    void TearDown() override {
        host_.dispatch(vst2::effEditClose);
        LoadedPlugin::TearDown();
        server_.reset();
    }

    std::pair<int, int> reported_size() {
        const vst2::ERect* rect = nullptr;
        EXPECT_EQ(host_.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
        if (rect == nullptr)
            return {0, 0};
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->top, 0);
        return {rect->right, rect->bottom};
    }

    std::unique_ptr<PrivateXServer> server_;
};

TEST_F(EditorWindowScale, TheReportedRectangleIsTheOpenWindowsSizeAtEveryScale) {
    struct Case {
        const char* resources; // what xrdb loads; empty: nothing
        int width, height;
    };
    const Case cases[] = {
        {"", 924, 812}, // no setting: scale 1
        {"Xft.dpi: 96", 924, 812},
        {"Xft.dpi: 100", 963, 846}, // 962.5 x 845.8, rounded up
        {"Xft.dpi: 144", 1386, 1218},
        {"Xft.dpi: 192", 1848, 1624},
    };
    for (const Case& c : cases) {
        const std::string load = *c.resources == '\0'
                                     ? "xrdb -nocpp -remove"
                                     : "printf '%s\\n' '" + std::string(c.resources) + "' | xrdb -nocpp -load";
        ASSERT_EQ(run_command(load), 0) << load;
        const auto before = reported_size();
        EXPECT_EQ(before, std::make_pair(c.width, c.height)) << c.resources;

        X11ParentWindow parent(c.width, c.height);
        ASSERT_TRUE(parent.available());
        ASSERT_EQ(host_.dispatch(vst2::effEditOpen, 0, 0, parent.as_parent_pointer()), 1);
        ASSERT_TRUE(parent.wait_for_children(1, 3000));
        EXPECT_EQ(parent.size_of(parent.children().front()), before) << c.resources << ": the window as reported";
        EXPECT_EQ(reported_size(), before) << c.resources << ": while open";
        host_.dispatch(vst2::effEditClose);
    }
}

TEST_F(EditorWindow, AnEditorWhoseHostWindowIsGoneCountsAsClosedForTheNextOpen) {
    const std::size_t threads_before = thread_count();
    ASSERT_TRUE(open_editor());
    parent_->destroy(); // the host drops its view without effEditClose
    ASSERT_EQ(settled_thread_count(threads_before), threads_before) << "the editor thread ends on its own";

    parent_ = std::make_unique<X11ParentWindow>(editor_width, editor_height);
    ASSERT_TRUE(open_editor()) << "effEditOpen in the host's new window, with no effEditClose before it";
    wait_ms(100);
    host_.dispatch(vst2::effEditClose);
    EXPECT_TRUE(parent_->children().empty());
    EXPECT_EQ(settled_thread_count(threads_before), threads_before);
}

// A player sets modulation slot 1 to "mod wheel -> LFO 1 amount" with the mouse
// alone: the tab to the second view, the source list and its entry, the target
// list and its entry in the fifth column, then the amount knob dragged up. The
// host hears each parameter touched as one gesture, and the saved preset gives
// another instance the same slot.
TEST_F(EditorWindow, AModulationSlotIsSetWithTheMouseAlone) {
    const vst2::int32 source = index_of("Mod 1 source");
    const vst2::int32 target = index_of("Mod 1 target");
    const vst2::int32 amount = index_of("Mod 1 amount");
    ASSERT_GE(source, 0);
    ASSERT_TRUE(open_drawn_editor());
    host_.clear_calls();

    // The tuning spot's frame (grey 0.8) where the first view shows an envelope's white.
    const auto second_view_shown = [&] {
        const int b = brightness_at(686, 353);
        return b > 3 * 195 && b < 3 * 215;
    };
    ASSERT_EQ(run_command(xdotool(at(view_tab_x, view_tab_y) + " sleep 0.05 click 1")), 0);
    ASSERT_TRUE(wait_for(second_view_shown, std::chrono::milliseconds(3000))) << "the tab shows the second view";
    const auto choose = [&](int list_x, int list_y, int entry_x, int entry_y) {
        return run_command(xdotool(at(list_x, list_y) + " sleep 0.05 click 1 sleep 0.2 " + at(entry_x, entry_y) +
                                   " sleep 0.1 click 1"));
    };
    ASSERT_EQ(choose(slot_source_x, slot_source_y, mod_wheel_entry_x, mod_wheel_entry_y), 0);
    wait_for_gesture_end(source);
    ASSERT_EQ(choose(slot_target_x, slot_target_y, lfo1_amount_entry_x, lfo1_amount_entry_y), 0);
    wait_for_gesture_end(target);
    std::string moves;
    for (int dy = 5; dy <= 30; dy += 5)
        moves += at(slot_amount_x, slot_amount_y - dy) + " sleep 0.02 ";
    ASSERT_EQ(run_command(xdotool(at(slot_amount_x, slot_amount_y) + " sleep 0.05 mousedown 1 sleep 0.05 " + moves +
                                  "mouseup 1")),
              0);
    wait_for_gesture_end(amount);
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/editor_slot_set.png"));

    EXPECT_EQ(gesture_marks(source), "BAE");
    EXPECT_EQ(gesture_marks(target), "BAE");
    const std::string drag = gesture_marks(amount);
    EXPECT_TRUE(is_one_gesture(drag)) << drag;
    for (const HostCall& call : host_.calls())
        EXPECT_TRUE(call.index == source || call.index == target || call.index == amount)
            << "opcode " << call.opcode << " on " << call.index;
    EXPECT_EQ(display(source), "Mod wheel");
    EXPECT_EQ(display(target), "LFO 1 amount");
    EXPECT_GT(host_.get_parameter(amount), 0.5f) << "dragged up: a positive amount";

    void* data = nullptr;
    const vst2::intptr size = host_.dispatch(vst2::effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    const std::string saved(static_cast<const char*>(data), static_cast<std::size_t>(size));
    TestHost other;
    ASSERT_TRUE(other.load(built_plugin_path())) << other.error();
    other.dispatch(vst2::effOpen);
    ASSERT_EQ(other.dispatch(vst2::effSetChunk, 1, size, const_cast<char*>(saved.data())), 1);
    for (const vst2::int32 index : {source, target, amount})
        EXPECT_EQ(other.get_parameter(index), host_.get_parameter(index)) << "parameter " << index;
    EXPECT_EQ(other.text(vst2::effGetParamDisplay, target, 32), "LFO 1 amount");
}
