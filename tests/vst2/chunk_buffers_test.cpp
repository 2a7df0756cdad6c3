// Which chunk buffers stay alive, and for how long, as threads come and go.
#include "vst2/chunk_buffers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace quenmira {
namespace {

// A thread that stays alive, so that its id stays its own, and runs what it is
// given one call at a time.
class Caller {
public:
    Caller() : thread_([this] { serve(); }) {}
    ~Caller() {
        run({});
        thread_.join();
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // Runs `task` on the thread and waits for it; an empty task ends the thread.
    void run(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        task_ = std::move(task);
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !pending_; });
    }

private:
    void serve() {
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return pending_; });
            const bool stop = !task_;
            if (task_)
                task_();
            pending_ = false;
            changed_.notify_all();
            if (stop)
                return;
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool pending_ = false;
    std::thread thread_;
};

std::vector<char> filled(std::size_t size, char fill) { return std::vector<char>(size, fill); }

bool holds(std::span<const char> kept, std::size_t size, char fill) {
    return kept.size() == size && std::all_of(kept.begin(), kept.end(), [fill](char c) { return c == fill; });
}

// Buffers of 1, 2, 4, 8, … bytes: the live byte count says which of them are kept.
TEST(ChunkBuffers, BytesStayUntilTheSameThreadAsksAgainOrFourFurtherCallsWereMade) {
    ASSERT_EQ(ChunkBuffers::capacity, 4u);
    ChunkBuffers buffers;
    Caller a, b, c, d, e;
    std::span<const char> kept_a, kept_b, kept_c, kept_d, kept_e;
    a.run([&] { kept_a = buffers.keep(filled(1, 'a')); });
    b.run([&] { kept_b = buffers.keep(filled(2, 'b')); });
    c.run([&] { kept_c = buffers.keep(filled(4, 'c')); });
    d.run([&] { kept_d = buffers.keep(filled(8, 'd')); });
    EXPECT_EQ(buffers.live_count(), 4u);
    EXPECT_EQ(buffers.live_bytes(), 15u);
    EXPECT_TRUE(holds(kept_a, 1, 'a')) << "three further calls leave the first caller's bytes alone";

    a.run([&] { kept_a = buffers.keep(filled(16, 'A')); });
    EXPECT_EQ(buffers.live_bytes(), 2u + 4 + 8 + 16) << "a caller's next call replaces its own buffer";
    EXPECT_TRUE(holds(kept_a, 16, 'A'));

    // The slot handed out longest ago goes: b's (a's was handed out again since).
    e.run([&] { kept_e = buffers.keep(filled(32, 'e')); });
    EXPECT_EQ(buffers.live_count(), 4u);
    EXPECT_EQ(buffers.live_bytes(), 4u + 8 + 16 + 32);
    EXPECT_TRUE(holds(kept_c, 4, 'c'));
    EXPECT_TRUE(holds(kept_d, 8, 'd'));
    EXPECT_TRUE(holds(kept_a, 16, 'A'));
    EXPECT_TRUE(holds(kept_e, 32, 'e'));

    // b again: c's buffer, now the oldest, makes room.
    b.run([&] { kept_b = buffers.keep(filled(64, 'B')); });
    EXPECT_EQ(buffers.live_bytes(), 8u + 16 + 32 + 64);
    EXPECT_TRUE(holds(kept_b, 64, 'B'));
}

// Hosts that save from short-lived threads, or from many at once, leave at most
// four buffers, however many threads ever asked.
TEST(ChunkBuffersStress, ManyThreadsLeaveAtMostFourBuffers) {
    constexpr std::size_t size = 64 * 1024;
    ChunkBuffers buffers;
    for (int n = 0; n < 1000; ++n)
        std::thread([&] { buffers.keep(filled(size, 'x')); }).join();
    EXPECT_LE(buffers.live_count(), ChunkBuffers::capacity);

    constexpr int threads = 200;
    std::barrier all_alive(threads);
    std::vector<std::thread> savers;
    for (int t = 0; t < threads; ++t) {
        savers.emplace_back([&] {
            all_alive.arrive_and_wait();
            for (int n = 0; n < 5; ++n)
                buffers.keep(filled(size, 'y'));
            all_alive.arrive_and_wait(); // none ends before all have saved
        });
    }
    for (std::thread& saver : savers)
        saver.join();
    EXPECT_LE(buffers.live_count(), ChunkBuffers::capacity);
    EXPECT_LE(buffers.live_bytes(), ChunkBuffers::capacity * size);
}

} // namespace
} // namespace quenmira
