#include "preset_bank/atomic_shared_string.hpp"

#include <cstdlib>
#include <utility>

namespace quenmira {

// Nodes are 16-byte aligned, so their address shifted right by 4 fits in the low
// 52 bits for any x86_64 user-space address (below 2^56 even with five-level
// paging). The top 12 bits count readers inside load(); that count is bounded by
// the number of threads reading at the same instant.
namespace {
constexpr unsigned pointer_shift = 4;
constexpr unsigned count_shift = 52;
constexpr std::uint64_t pointer_mask = (std::uint64_t{1} << count_shift) - 1;
constexpr std::uint64_t one_reader = std::uint64_t{1} << count_shift;
// The published word's own reference. Large, so that readers caught by a
// replacement can return their moved reference before the writer has added it,
// without the count touching zero on the way.
constexpr std::int64_t published_reference = std::int64_t{1} << 40;
} // namespace

struct alignas(16) AtomicSharedString::Node {
    explicit Node(std::string value) : text(std::move(value)) {}
    std::atomic<std::int64_t> references{published_reference};
    const std::string text;
};

AtomicSharedString::Snapshot::Snapshot(const Snapshot& other) : node_(other.node_) {
    if (node_ != nullptr)
        node_->references.fetch_add(1);
}

AtomicSharedString::Snapshot::Snapshot(Snapshot&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}

AtomicSharedString::Snapshot& AtomicSharedString::Snapshot::operator=(Snapshot other) noexcept {
    std::swap(node_, other.node_);
    return *this;
}

AtomicSharedString::Snapshot::~Snapshot() { release(node_); }

std::string_view AtomicSharedString::Snapshot::view() const {
    return node_ != nullptr ? std::string_view(node_->text) : std::string_view();
}

AtomicSharedString::AtomicSharedString(std::string text) : word_(pack(new Node(std::move(text)))) {}

AtomicSharedString::~AtomicSharedString() { retire(word_.load()); }

std::uint64_t AtomicSharedString::pack(Node* node) {
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    // An address that does not fit cannot occur in x86_64 user space; failing loudly
    // is better than publishing a corrupted pointer.
    if ((address >> pointer_shift) > pointer_mask)
        std::abort();
    return address >> pointer_shift;
}

AtomicSharedString::Node* AtomicSharedString::node_of(std::uint64_t word) {
    return reinterpret_cast<Node*>((word & pointer_mask) << pointer_shift);
}

void AtomicSharedString::release(Node* node) {
    if (node != nullptr && node->references.fetch_sub(1) == 1)
        delete node;
}

void AtomicSharedString::retire(std::uint64_t word) {
    Node* node = node_of(word);
    const auto readers = static_cast<std::int64_t>(word >> count_shift);
    // Readers counted in the word now hold references in the node instead, and the
    // word's own reference goes away.
    const std::int64_t change = readers - published_reference;
    if (node->references.fetch_add(change) == -change)
        delete node;
}

AtomicSharedString::Snapshot AtomicSharedString::load() const {
    std::uint64_t word = word_.fetch_add(one_reader) + one_reader;
    Node* node = node_of(word);
    node->references.fetch_add(1);
    // Give back the count taken above: in the word while the node is still
    // published, else in the node, where the writer has moved it.
    while (true) {
        if (node_of(word) != node) {
            node->references.fetch_sub(1);
            break;
        }
        if (word_.compare_exchange_weak(word, word - one_reader))
            break;
    }
    return Snapshot(node);
}

void AtomicSharedString::store(std::string text) {
    Node* node = new Node(std::move(text));
    retire(word_.exchange(pack(node)));
}

} // namespace quenmira
