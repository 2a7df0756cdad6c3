#pragma once
// The bytes effGetChunk hands to the host. Hosts ask from more than one thread (an
// autosave worker beside the UI thread) and read the bytes after the call returns,
// so one buffer for all callers will not do; one for every thread that ever asked
// grows without end when a host saves from short-lived threads. So a few slots,
// keyed by the calling thread: a call replaces the caller's own slot, or else the
// slot handed out longest ago. Bytes handed out stay valid until the same thread
// asks again or `capacity` further calls have been made (the last of which may
// replace them), more than the interface promises (until the next call).
// Not for the audio thread (it locks).
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace quenmira {

class ChunkBuffers {
public:
    static constexpr std::size_t capacity = 4;

    // Makes `bytes` the calling thread's buffer and answers where they now live.
    std::span<const char> keep(std::vector<char> bytes);
    // The same for the bytes `build()` answers, built under the lock, so that no
    // more than one buffer is being made beside the kept ones.
    template <typename Build>
    std::span<const char> build_and_keep(Build build) {
        std::lock_guard lock(mutex_);
        return keep_locked(build());
    }

    // What is kept now, for tests and diagnostics.
    std::size_t live_count() const;
    std::size_t live_bytes() const;
    // Whether `data` is the calling thread's buffer, still kept.
    bool keeps_for_caller(const char* data) const;

private:
    struct Slot {
        std::thread::id owner;        // none while the slot was never used
        std::uint64_t handed_out = 0; // the call number, 0 for never
        std::vector<char> bytes;
    };

    std::span<const char> keep_locked(std::vector<char> bytes);
    Slot& slot_for(std::thread::id caller);

    mutable std::mutex mutex_;
    std::array<Slot, capacity> slots_;
    std::uint64_t calls_ = 0;
};

} // namespace quenmira
