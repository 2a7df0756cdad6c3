// The audio thread never allocates: every allocation made while the flag of the
// rendering thread is up is counted, while other threads change parameters,
// switch programs and load chunks at the same time.
#include "engine/audio_engine.hpp"

#include "preset_bank/sync_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

thread_local bool counting = false;
std::atomic<long> counted_allocations{0};

void note_allocation() {
    if (counting) {
        counted_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size) {
    note_allocation();
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    note_allocation();
    void* p = nullptr;
    if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(alignment)), size == 0 ? 1 : size) != 0) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note_allocation();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note_allocation();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// C allocations too, where no sanitizer runtime owns malloc.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer)
#define QUENMIRA_COUNT_MALLOC 1
#endif
#else
#define QUENMIRA_COUNT_MALLOC 1
#endif
#endif

#ifdef QUENMIRA_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    note_allocation();
    return __libc_realloc(p, size);
}
}
#endif

namespace quenmira {
namespace {

TEST(AudioThread, AllocatesNothingWhileOtherThreadsChangeEverything) {
    const std::shared_ptr<SyncState> sync = create_sync_state();
    ASSERT_TRUE(sync);
    const std::vector<char> bank_chunk = sync->get_chunk(false);
    const std::vector<char> preset_chunk = sync->get_chunk(true);
    auto engine = std::make_unique<AudioEngine>(7);

    // Per block two notes, a pitch bend and a pedal change at frames across the block
    // (some beyond it), now and then a channel-mode message; made before the audio
    // thread starts.
    constexpr int lists = 64;
    constexpr int per_list = 5;
    std::vector<MidiMessage> midi(per_list * lists);
    for (int i = 0; i < lists; ++i) {
        auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
        MidiMessage* list = &midi[per_list * i];
        for (int k = 0; k < 2; ++k) {
            list[k] = {(i * 37 + k * 200) % 1100, byte(i % 4 == 3 ? 0x80 : 0x90), byte(24 + (i * 7 + k * 12) % 96),
                       byte(i % 8 == 5 ? 0 : 40 + i)};
        }
        list[2] = {(i * 53) % 700, 0xE0, byte(i * 29 % 128), byte(i * 11 % 128)};
        list[3] = {(i * 13) % 90, 0xB0, 64, byte(i % 3 == 0 ? 127 : 0)};
        list[4] = {i * 3, 0xB0, byte(i % 16 == 7 ? 120 : i % 16 == 11 ? 123 : i % 16 == 15 ? 121 : 1), 0};
    }
    std::vector<float> left(1024), right(1024);

    std::atomic<bool> done{false};
    std::thread parameters([&] {
        for (unsigned i = 0; !done.load(); ++i) {
            sync->set_parameter(static_cast<std::int32_t>(i % 87), static_cast<float>((i * 37) % 101) / 100.0f);
        }
    });
    std::thread programs([&] {
        for (unsigned i = 0; !done.load(); ++i) {
            sync->set_program(i % 128);
            sync->set_chunk(preset_chunk, true);
            if (i % 8 == 0) sync->set_chunk(bank_chunk, false);
        }
    });

    float loudest = 0.0f;
    std::thread audio([&] {
        const int block_sizes[] = {512, 7, 64, 1000, 16, 100, 1};
        counting = true;
        for (int block = 0; block < 1500; ++block) {
            for (int k = 0; k < per_list; ++k) engine->receive_midi(midi[per_list * (block % lists) + k]);
            if (block == 700) {  // more than the queue holds: the oldest act early
                for (std::size_t k = 0; k < MidiQueue::capacity + 10; ++k) engine->receive_midi(midi[k % midi.size()]);
            }
            const int frames = block_sizes[block % 7];
            engine->process(*sync, left.data(), right.data(), frames);
            for (int i = 0; i < frames; ++i) loudest = std::max(loudest, std::abs(left[i]));
        }
        counting = false;
    });
    audio.join();
    done = true;
    parameters.join();
    programs.join();

    EXPECT_EQ(counted_allocations.load(), 0);
    EXPECT_GT(loudest, 0.01f);  // it did render sound
}

TEST(AudioThread, CountingSeesAllocations) {
    counting = true;
    auto* p = new std::vector<int>(100);
    counting = false;
    delete p;
    EXPECT_GE(counted_allocations.exchange(0), 2);
}

} // namespace
} // namespace quenmira
