#pragma once
// An immutable string that can be replaced atomically while other threads read it.
//
// Readers never block: load() is a few atomic operations on one word and returns a
// counted reference (Snapshot) that stays valid however often the string is
// replaced meanwhile. store() publishes a new string with one atomic exchange; the
// old one is freed by whoever drops its last reference. Writers never wait for
// readers.
//
// The scheme is a split reference count. The published word packs the string's
// node pointer with a small count of readers that are inside load() right now.
// A reader raises that count (which pins the node), takes a reference of its own
// in the node, then lowers the count again. A writer that replaces the node moves
// the count it found into the node, so references of readers caught in the middle
// are accounted for in the node itself.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace quenmira {

class AtomicSharedString {
    struct Node;

public:
    // A counted reference to one published string.
    class Snapshot {
    public:
        Snapshot() = default;
        Snapshot(const Snapshot& other);
        Snapshot(Snapshot&& other) noexcept;
        Snapshot& operator=(Snapshot other) noexcept;
        ~Snapshot();

        std::string_view view() const;
        std::string str() const { return std::string(view()); }

    private:
        friend class AtomicSharedString;
        explicit Snapshot(Node* node) : node_(node) {}
        Node* node_ = nullptr;
    };

    explicit AtomicSharedString(std::string text = {});
    ~AtomicSharedString();
    AtomicSharedString(const AtomicSharedString&) = delete;
    AtomicSharedString& operator=(const AtomicSharedString&) = delete;

    // Lock-free and allocation-free.
    Snapshot load() const;
    // Allocates the new string's node; never waits for readers.
    void store(std::string text);

private:
    static std::uint64_t pack(Node* node);
    static Node* node_of(std::uint64_t word);
    static void retire(std::uint64_t word);
    static void release(Node* node);

    mutable std::atomic<std::uint64_t> word_;
};

} // namespace quenmira
