// The editor in a real X11 window, opened through the plug-in's dispatcher and
// driven with real pointer events (xdotool), as a host and a user would.
#include "host/cases/plugin_fixture.hpp"
#include "host/x11_parent_window.hpp"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace quenmira::test;

namespace {

constexpr int editor_width = 924;
constexpr int editor_height = 812;
// Centre of the master volume knob in the editor's layout.
constexpr int volume_knob_x = 826;
constexpr int volume_knob_y = 601;

void wait_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A joined thread can stay listed in /proc for a moment after it ended.
std::size_t settled_thread_count(std::size_t expected)
{
    for (int i = 0; i < 100 && thread_count() != expected; ++i)
        wait_ms(10);
    return thread_count();
}

double rms_of_blocks(TestHost& host, int blocks)
{
    double sum = 0.0;
    long count = 0;
    for (int b = 0; b < blocks; ++b) {
        const StereoBlock block = host.process(512);
        for (const float s : block.left) {
            sum += static_cast<double>(s) * s;
            ++count;
        }
    }
    return std::sqrt(sum / static_cast<double>(count));
}

class EditorWindow : public LoadedPlugin {
protected:
    void SetUp() override
    {
        LoadedPlugin::SetUp();
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server (test.sh starts Xvfb)";
        parent_ = std::make_unique<X11ParentWindow>(editor_width, editor_height);
        if (!parent_->available())
            GTEST_SKIP() << "cannot connect to the X server";
    }
    void TearDown() override
    {
        if (parent_ && host_.effect() != nullptr)
            host_.dispatch(vst2::effEditClose);
        parent_.reset();
        LoadedPlugin::TearDown();
    }

    bool open_editor()
    {
        if (host_.dispatch(vst2::effEditOpen, 0, 0, parent_->as_parent_pointer()) != 1)
            return false;
        return parent_->wait_for_children(1, 3000);
    }

    std::string xdotool(const std::string& arguments) const
    {
        return "xdotool " + arguments;
    }

    std::unique_ptr<X11ParentWindow> parent_;
};

} // namespace

TEST_F(EditorWindow, OpensAsAChildOfTheHostWindowAndClosesWithoutLeavingAThread)
{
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

TEST_F(EditorWindow, DraggingTheVolumeKnobAutomatesTheHostAndReachesTheSound)
{
    host_.send_midi({{0x90, 69, 127, 0}});
    const double quiet = rms_of_blocks(host_, 30);
    ASSERT_GT(quiet, 0.0);

    ASSERT_TRUE(open_editor());
    wait_ms(300);
    host_.clear_calls();
    const std::string window = std::to_string(parent_->xid());
    const std::string at_knob = std::to_string(volume_knob_x) + " " + std::to_string(volume_knob_y);
    const std::string above = std::to_string(volume_knob_x) + " " + std::to_string(volume_knob_y - 60);
    // On a loaded machine the editor may take its first frame late and miss a drag
    // made before it: the drag is made again until the host hears of one.
    const auto automated = [&] { return !host_.calls_of(vst2::audioMasterAutomate).empty(); };
    for (int attempt = 0; attempt < 3 && !automated(); ++attempt) {
        ASSERT_EQ(run_command(xdotool("mousemove --window " + window + " " + at_knob + " mousedown 1 sleep 0.05 "
                                      "mousemove --window " + window + " " + above + " sleep 0.05 mouseup 1")),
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

    rms_of_blocks(host_, 4); // the glide to the new volume takes 512 samples
    const double loud = rms_of_blocks(host_, 30);
    EXPECT_GT(loud, quiet * 1.2) << "the audio side applied the new volume";
    EXPECT_TRUE(save_screenshot(parent_->xid(), artifacts_directory() + "/editor_after_drag.png"));
}

TEST_F(EditorWindow, EnvelopeHandleDragAndMatrixClickAutomateTheHost)
{
    // Operator 1's envelope is the lowest strip; its release handle sits at the
    // end of the default 0.25 s release. The matrix's middle circle of operator 4's
    // row aims it at operator 2.
    constexpr int release_handle_x = 636;
    constexpr int release_handle_y = 483;
    constexpr int op4_to_op2_circle_x = 851;
    constexpr int op4_to_op2_circle_y = 699;
    const float release_before = host_.get_parameter(14);

    ASSERT_TRUE(open_editor());
    wait_ms(300);
    host_.clear_calls();
    const std::string window = std::to_string(parent_->xid());
    const auto at = [&](int x, int y) { return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y); };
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

TEST_F(EditorWindow, EndsCleanlyWhenTheHostDestroysItsWindow)
{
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
