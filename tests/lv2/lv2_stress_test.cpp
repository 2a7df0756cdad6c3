// run() with port changes and events, the editor's reports, the UI taking them
// and a host saving state, all at once on their own threads; ThreadSanitizer
// (test.sh) watches the run for races.
#include "lv2_instance.hpp"

#include <gtest/gtest.h>

#include <lv2/state/state.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quenmira;
using namespace quenmira::test;

namespace {

// Four threads share one plug-in instance for 1.5 seconds: three spawned loops poll a stop flag,
// while the test's own thread saves state until the deadline and then sets the flag. Edits go from
// the editor loop into the host services and the preset bank, and the UI loop takes the resulting
// reports and passes port values back. The store callback keeps no data, only a running total of
// sizes.
LV2_State_Status count_store(LV2_State_Handle handle, std::uint32_t, const void*, std::size_t size, std::uint32_t,
                             std::uint32_t) {
    *static_cast<std::size_t*>(handle) += size;
    return LV2_STATE_SUCCESS;
}

} // namespace

TEST(Lv2Stress, AudioEditorUiAndStateSaveAtOnce) {
    Lv2Instance instance;
    lv2::Lv2HostServices& services = instance.plugin().host_services();
    services.connect_ui();
    std::atomic<bool> stop{false};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);

    // Only this thread touches the instance's event buffer and control values, which have no lock
    // of their own.
    std::thread audio([&] {
        for (int block = 0; !stop; ++block) {
            instance.clear_events();
            instance.add_tempo(0, 90.0f + static_cast<float>(block % 60));
            // The frame stays within the 64 rendered and never precedes the tempo event at 0, so
            // the sequence remains in order.
            instance.add_midi(block % 64, block % 2 == 0 ? 0x90 : 0x80, static_cast<std::uint8_t>(60 + block % 12),
                              100);
            instance.control(2) = static_cast<float>(block % 3) * 0.5f;
            instance.control(64) = static_cast<float>(block % 5);
            instance.run(64);
        }
    });
    std::thread editor([&] {
        for (int step = 0; !stop; ++step) {
            const int index = step % static_cast<int>(parameter_count);
            const double value = static_cast<double>(step % 100) / 100.0;
            services.begin_edit(index);
            services.automate(index, static_cast<float>(value));
            instance.sync().bank.set_parameter_from_editor(static_cast<std::size_t>(index), value);
            services.end_edit(index);
            // Presets rotate every 500 steps: step 500 selects 1, step 1000 selects 2 and step
            // 1500 returns to 0.
            if (step % 500 == 0)
                instance.sync().bank.select_preset(static_cast<std::size_t>(step / 500 % 3));
        }
    });
    std::thread ui([&] {
        std::vector<lv2::EditorReport> reports;
        while (!stop) {
            services.take_reports(reports);
            for (const lv2::EditorReport& report : reports)
                if (report.kind == lv2::EditorReport::Kind::Value)
                    services.expect_port_value(report.port, report.port_value);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::size_t saved_bytes = 0;
    const auto* state =
        static_cast<const LV2_State_Interface*>(lv2::plugin_descriptor.extension_data(LV2_STATE__interface));
    while (std::chrono::steady_clock::now() < until)
        state->save(instance.handle(), count_store, &saved_bytes, 0, nullptr);
    stop = true;
    // The loops hold references to locals of this test, so all three must end before the UI is
    // disconnected and the instance is destroyed.
    audio.join();
    editor.join();
    ui.join();
    services.disconnect_ui();
    EXPECT_GT(saved_bytes, 0u);
}
