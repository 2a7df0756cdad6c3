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
    EXPECT_EQ(thread_count(), threads_before);
    EXPECT_TRUE(parent_->children().empty()) << "the child window is destroyed before effEditClose returns";

    ASSERT_TRUE(open_editor()) << "reopening after close works";
    wait_ms(100);
    host_.unload(); // effClose with the window still open
    EXPECT_EQ(thread_count(), threads_before);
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
    ASSERT_EQ(run_command(xdotool("mousemove --window " + window + " " + at_knob + " mousedown 1 sleep 0.05 "
                                  "mousemove --window " + window + " " + above + " sleep 0.05 mouseup 1")),
              0);
    wait_ms(200);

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

TEST_F(EditorWindow, EndsCleanlyWhenTheHostDestroysItsWindow)
{
    const std::size_t threads_before = thread_count();
    ASSERT_TRUE(open_editor());
    wait_ms(100);
    parent_->destroy();
    wait_ms(100);
    host_.dispatch(vst2::effEditClose);
    EXPECT_EQ(thread_count(), threads_before);

    parent_ = std::make_unique<X11ParentWindow>(editor_width, editor_height);
    ASSERT_TRUE(open_editor()) << "a new host window gets a new editor";
}
