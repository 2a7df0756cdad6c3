// CPU time of the editor thread, as a share of one core, while the editor sits
// open in a host window: idle, during a knob drag of 50 pointer moves a second,
// while the host automates 1 and 57 parameters at 100 Hz, and while it
// automates every parameter at 100 Hz with either view shown.
//
// It starts its own Xvfb (so nothing else draws or moves the pointer), opens
// the plug-in through its entry point in a minimal in-process host, and reads
// the editor thread's run time from /proc/self/task/<tid>/schedstat before and
// after each case. The cases run in interleaved rounds; best and median of the
// rounds are printed with the target of each case.
//
//     build/bench/editor_bench [--rounds N] [--seconds S]
//
// S scales every case: idle runs 2 S, the others S each (default S = 5).
#include "gui/editor_application.hpp"
#include "gui/quenmira_knob.hpp"
#include "gui/toolkit/simulator.hpp"
#include "gui/toolkit/window.hpp"
#include "host/x11_parent_window.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "vst2/plugin_entry.hpp"
#include "preset_bank/sync_state.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace tk = quenmira::toolkit;

std::atomic<long> automate_calls{0};
std::atomic<long> gestures_begun{0};
std::atomic<long> gestures_ended{0};

vst2::intptr host_callback(vst2::AEffect*, vst2::int32 opcode, vst2::int32, vst2::intptr, void*, float) {
    switch (opcode) {
    case vst2::audioMasterVersion: return 2400;
    case vst2::audioMasterAutomate: automate_calls.fetch_add(1); return 0;
    case vst2::audioMasterBeginEdit: gestures_begun.fetch_add(1); return 0;
    case vst2::audioMasterEndEdit: gestures_ended.fetch_add(1); return 0;
    default: return 0;
    }
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Server time as the editor sees it: presses seconds apart are no double click.
std::uint32_t now_ms() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Nanoseconds the editor thread has run so far.
class EditorThreadClock {
public:
    bool find() {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name == tk::editor_thread_name) {
                schedstat_ = task.path() / "schedstat";
                return true;
            }
        }
        return false;
    }
    long long ns() const {
        std::ifstream in(schedstat_);
        long long run = 0;
        in >> run;
        return run;
    }

private:
    std::filesystem::path schedstat_;
};

struct Case {
    const char* name;
    double target_percent; // 0: none
    double seconds_factor;
    std::function<void(Clock::time_point end)> run;
    std::vector<double> percents;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    double seconds = 5.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(0.5, std::atof(argv[i + 1]));
    }

    quenmira::test::PrivateXServer server;
    if (!server.ready()) {
        std::fprintf(stderr, "editor_bench: could not start Xvfb\n");
        return 1;
    }
    vst2::AEffect* effect = quenmira::create_effect(host_callback);
    if (effect == nullptr) {
        std::fprintf(stderr, "editor_bench: the plug-in did not load\n");
        return 1;
    }
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);

    // Where the master volume knob and the view tab sit, from the layout the window uses.
    tk::Point knob;
    tk::Point tab;
    {
        auto state = std::make_shared<quenmira::SyncState>();
        quenmira::EditorApplication app(state);
        tk::Simulator<quenmira::Message> sim(app);
        knob = sim.bounds_of(quenmira::knob_id(quenmira::master_volume_index)).value().center();
        tab = sim.bounds_of(quenmira::view_tab_id).value().center();
    }

    quenmira::test::X11ParentWindow view(924, 812);
    EditorThreadClock clock;
    if (effect->dispatcher(effect, vst2::effEditOpen, 0, 0, view.as_parent_pointer(), 0.0f) != 1 ||
        !view.wait_for_children(1, 3000) || !clock.find()) {
        std::fprintf(stderr, "editor_bench: the editor did not open on %s\n", server.display().c_str());
        return 1;
    }
    std::this_thread::sleep_for(1s); // first frames drawn
    const std::uint32_t editor = view.children().front();

    const int kx = static_cast<int>(knob.x);
    const int ky = static_cast<int>(knob.y);
    auto drag = [&](Clock::time_point end) {
        view.send_left_button(editor, true, kx, ky, now_ms());
        int step = 0;
        for (auto t = Clock::now(); t < end; t += 20ms, ++step) {
            // Up and down in a saw of 25 moves, 4 units each, so the knob keeps turning.
            const int phase = step % 50;
            const int offset = phase < 25 ? -4 * phase : -4 * (50 - phase);
            view.send_drag_motion(editor, kx, ky + offset, now_ms());
            std::this_thread::sleep_until(t + 20ms);
        }
        view.send_left_button(editor, false, kx, ky, now_ms());
    };
    auto automate = [&](int first, int count) {
        return [=](Clock::time_point end) {
            const auto start = Clock::now();
            for (auto t = start; t < end; t += 10ms) {
                const double time = std::chrono::duration<double>(t - start).count();
                for (int i = first; i < first + count; ++i) {
                    const double v = 0.5 + 0.4 * std::sin(2.0 * std::numbers::pi * (0.5 * time + 0.013 * i));
                    effect->setParameter(effect, i, static_cast<float>(v));
                }
                std::this_thread::sleep_until(t + 10ms);
            }
        };
    };
    const auto click_tab = [&] {
        const int x = static_cast<int>(tab.x);
        const int y = static_cast<int>(tab.y);
        view.send_left_button(editor, true, x, y, now_ms());
        view.send_left_button(editor, false, x, y, now_ms());
    };
    const int every = static_cast<int>(quenmira::parameter_count);
    // The second view shown while the host automates, and the first again after.
    auto in_second_view = [&](std::function<void(Clock::time_point)> run) {
        return [=](Clock::time_point end) {
            click_tab();
            run(end);
            click_tab();
        };
    };
    std::vector<Case> cases;
    cases.push_back({"idle", 0.5, 2.0, [](Clock::time_point end) { std::this_thread::sleep_until(end); }, {}});
    cases.push_back({"knob drag, 50 moves/s", 10.0, 1.0, drag, {}});
    cases.push_back({"host automates 1 parameter at 100 Hz", 0.0, 1.0, automate(0, 1), {}});
    // Parameters 2-58: every operator's, so all knobs, pickers, envelopes and the matrix change.
    cases.push_back({"host automates 57 parameters at 100 Hz", 15.0, 1.0, automate(2, 57), {}});
    const std::string every_name = "host automates all " + std::to_string(every) + " parameters at 100 Hz";
    cases.push_back({every_name.c_str(), 25.0, 1.0, automate(0, every), {}});
    cases.push_back(
        {"the same, expression view shown", 20.0, 1.0, in_second_view(automate(0, every)), {}});

    const std::string load_before = load_average();
    for (int round = 0; round < rounds; ++round) {
        for (Case& c : cases) {
            std::this_thread::sleep_for(300ms); // let the previous case's last frame pass
            const auto start = Clock::now();
            const long long cpu_start = clock.ns();
            c.run(start + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(seconds * c.seconds_factor)));
            const long long cpu = clock.ns() - cpu_start;
            const double wall = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            c.percents.push_back(100.0 * static_cast<double>(cpu) / wall);
        }
    }

    std::printf("editor thread CPU, %% of one core (%d rounds, idle %.0f s, others %.0f s each)\n", rounds,
                2.0 * seconds, seconds);
    std::printf("%-42s %8s %8s %8s\n", "case", "best", "median", "target");
    bool all_met = true;
    for (const Case& c : cases) {
        const double best = *std::min_element(c.percents.begin(), c.percents.end());
        const double mid = median(c.percents);
        if (c.target_percent > 0.0) {
            all_met = all_met && mid <= c.target_percent;
            std::printf("%-42s %7.2f%% %7.2f%% %7.1f%%\n", c.name, best, mid, c.target_percent);
        } else {
            std::printf("%-42s %7.2f%% %7.2f%% %8s\n", c.name, best, mid, "-");
        }
    }
    std::printf("the drags: %ld automate calls in %ld begin / %ld end gestures\n", automate_calls.load(),
                gestures_begun.load(), gestures_ended.load());
    std::printf("machine load average before / after: %s / %s\n", load_before.c_str(), load_average().c_str());

    effect->dispatcher(effect, vst2::effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    return all_met ? 0 : 2;
}
