// An instance's life as hosts drive it, in both formats alike: deactivating and
// activating an LV2 instance, or suspending and resuming a VST 2.4 one, starts
// the audio path afresh (a held note falls silent; what follows sounds as from a
// new instance); and an LV2 host without urid:map is told why it gets no instance.
#include "host/lv2_cases/lv2_fixture.hpp"

#include <lv2/log/log.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace quenmira;
using namespace quenmira::test;

namespace {

constexpr std::uint32_t block = 512;

// One format's instance as the test drives it.
struct Driven {
    std::function<void(std::uint8_t, std::uint8_t, std::uint8_t)> midi;
    std::function<StereoBlock()> run;
    std::function<void()> restart; // deactivate + activate, or suspend + resume
};

Driven driven(Lv2TestHost& host) {
    return {[&host](std::uint8_t s, std::uint8_t a, std::uint8_t b) { host.send_midi(0, s, a, b); },
            [&host] { return host.run(block); },
            [&host] {
                lilv_instance_deactivate(host.instance());
                lilv_instance_activate(host.instance());
            }};
}

Driven driven(TestHost& host) {
    return {[&host](std::uint8_t s, std::uint8_t a, std::uint8_t b) {
                host.send_midi({{s, a, b, 0}});
            },
            [&host] { return host.process(block); },
            [&host] {
                host.dispatch(vst2::effMainsChanged, 0, 0);
                host.dispatch(vst2::effMainsChanged, 0, 1);
            }};
}

StereoBlock render(const Driven& instance, int blocks) {
    StereoBlock all;
    for (int b = 0; b < blocks; ++b) {
        const StereoBlock out = instance.run();
        all.left.insert(all.left.end(), out.left.begin(), out.left.end());
        all.right.insert(all.right.end(), out.right.begin(), out.right.end());
    }
    return all;
}

// A note held under the pedal with the pitch bent up, then the restart: silence,
// then a new note sounds as the same note on a new instance.
void expect_fresh_start_after_restart(const Driven& used, const Driven& fresh, const char* format) {
    SCOPED_TRACE(format);
    used.midi(0x90, 69, 127);
    used.midi(0xB0, 64, 127);
    used.midi(0xE0, 0, 127);
    ASSERT_TRUE(audible(render(used, 8).left));
    used.restart();
    const StereoBlock after = render(used, 4);
    EXPECT_FALSE(audible(after.left) || audible(after.right)) << "a voice sounds on after the restart";

    render(fresh, 4);
    for (const Driven* instance : {&used, &fresh}) {
        instance->midi(0x90, 76, 110);
    }
    const StereoBlock again = render(used, 8);
    const StereoBlock reference = render(fresh, 8);
    ASSERT_TRUE(audible(reference.left));
    EXPECT_TRUE(same_bits(again.left, reference.left)) << "the new note differs from a new instance's";
    EXPECT_TRUE(same_bits(again.right, reference.right));
}

struct RecordedLog {
    std::vector<std::string> messages;
    static int print(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int written = vprint(handle, type, format, args);
        va_end(args);
        return written;
    }
    static int vprint(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
        char text[1024];
        const int written = std::vsnprintf(text, sizeof text, format, args);
        static_cast<RecordedLog*>(handle)->messages.emplace_back(text);
        return written;
    }
};

} // namespace

using Lv2Lifecycle = LoadedLv2Plugin;

TEST_F(Lv2Lifecycle, DeactivateAndActivateStartAfresh) {
    Lv2TestHost fresh;
    ASSERT_TRUE(fresh.instantiate());
    expect_fresh_start_after_restart(driven(lv2_), driven(fresh), "LV2");
}

TEST_F(Lv2Lifecycle, SuspendAndResumeStartAfreshAsInLv2) {
    TestHost fresh;
    ASSERT_TRUE(fresh.load(built_plugin_path())) << fresh.error();
    fresh.dispatch(vst2::effOpen);
    expect_fresh_start_after_restart(driven(host_), driven(fresh), "VST 2.4");
}

TEST_F(Lv2Lifecycle, AHostWithoutUridMapIsToldWhyThereIsNoInstance) {
    RecordedLog recorded;
    LV2_Log_Log log{&recorded, &RecordedLog::print, &RecordedLog::vprint};
    const LV2_Feature log_feature{LV2_LOG__log, &log};
    const LV2_Feature* features[] = {&log_feature, nullptr};
    LilvInstance* instance = lilv_plugin_instantiate(lv2_.plugin(), 44100.0, features);
    EXPECT_EQ(instance, nullptr);
    if (instance != nullptr)
        lilv_instance_free(instance);
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_NE(recorded.messages[0].find("no urid:map (" LV2_URID__map ")"), std::string::npos)
        << recorded.messages[0];
    EXPECT_NE(log_text().find("[error] LV2 instantiation refused: the host offers no urid:map"), std::string::npos)
        << log_text();

    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ(lilv_plugin_instantiate(lv2_.plugin(), 44100.0, none), nullptr);
}
