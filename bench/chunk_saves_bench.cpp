// Memory that repeated saves leave behind: a plug-in whose 128 programs are all
// edited, so that every bank chunk is large, is asked for SAVES bank chunks through
// its dispatcher by THREADS host threads alive at once. Printed: the chunk buffers
// the plug-in keeps (most while running, sampled, and at the end), and the
// process's resident memory, which also holds what the allocator's per-thread
// arenas keep of the chunks' building.
//   chunk_saves_bench [SAVES=10000] [THREADS=200]
#include "vst2/plugin_entry.hpp"
#include "vst2/quenmira.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

vst2::intptr quiet_host(vst2::AEffect*, vst2::int32 opcode, vst2::int32, vst2::intptr, void*, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// The process's resident and peak resident memory, in MiB.
std::pair<double, double> resident_mib() {
    std::ifstream status("/proc/self/status");
    double rss = 0.0, peak = 0.0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::atof(line.c_str() + 6) / 1024.0;
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::atof(line.c_str() + 6) / 1024.0;
    }
    return {rss, peak};
}

} // namespace

int main(int argc, char** argv) {
    const long saves = argc > 1 ? std::atol(argv[1]) : 10000;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 200;
    vst2::AEffect* effect = quenmira::create_effect(quiet_host);
    if (effect == nullptr)
        return 1;
    const quenmira::ChunkBuffers& buffers = static_cast<quenmira::Quenmira*>(effect->object)->chunk_buffers();
    const auto dispatch = [effect](vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    };
    for (vst2::int32 program = 0; program < 128; ++program) {
        dispatch(vst2::effSetProgram, 0, program, nullptr);
        for (vst2::int32 i = 0; i < effect->numParams; ++i)
            effect->setParameter(effect, i, static_cast<float>((program * 131 + i * 7) % 1009 + 1) / 1013.0f);
    }
    void* data = nullptr;
    const vst2::intptr bank_size = dispatch(vst2::effGetChunk, 0, 0, &data);
    const auto [rss_before, peak_before] = resident_mib();

    std::atomic<bool> running{true};
    std::size_t most_count = 0, most_bytes = 0;
    std::thread monitor([&] {
        while (running.load()) {
            most_count = std::max(most_count, buffers.live_count());
            most_bytes = std::max(most_bytes, buffers.live_bytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<long> next{0};
    std::atomic<long> bytes_seen{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> savers;
    for (int t = 0; t < threads; ++t) {
        savers.emplace_back([&] {
            while (next.fetch_add(1) < saves) {
                void* chunk = nullptr;
                const vst2::intptr size = dispatch(vst2::effGetChunk, 0, 0, &chunk);
                bytes_seen += size; // the bytes are not read: four further calls may free them
            }
        });
    }
    for (std::thread& saver : savers)
        saver.join();
    running.store(false);
    monitor.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto [rss_after, peak_after] = resident_mib();
    std::printf("%ld bank saves of %ld bytes from %d threads in %.1f s (%ld bytes in all)\n", saves,
                static_cast<long>(bank_size), threads, seconds, bytes_seen.load());
    std::printf("chunk buffers kept: at most %zu (%zu bytes) while saving, %zu (%zu bytes) after\n", most_count,
                most_bytes, buffers.live_count(), buffers.live_bytes());
    std::printf("resident %.1f MiB before, %.1f MiB after (+%.1f); peak %.1f MiB before, %.1f MiB after\n",
                rss_before, rss_after, rss_after - rss_before, peak_before, peak_after);
    dispatch(vst2::effClose, 0, 0, nullptr);
    return 0;
}
