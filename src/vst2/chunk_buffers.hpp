#pragma once
// The bytes effGetChunk hands to the host, kept per calling thread. Hosts ask from
// more than one thread (an autosave worker beside the UI thread), and each caller
// reads its bytes after the call returns: they stay valid until that same thread
// asks again or the plug-in is closed. So the table holds one buffer for each
// thread that ever asked, until then (no buffer can be freed early without breaking
// that promise). Not for the audio thread (it locks).
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace quenmira {

class ChunkBuffers {
public:
    // Makes `bytes` the calling thread's buffer, freeing its previous one, and
    // answers where they now live.
    std::span<const char> keep(std::vector<char> bytes);

private:
    std::mutex mutex_;
    std::vector<std::pair<std::thread::id, std::vector<char>>> buffers_;
};

} // namespace quenmira
