#pragma once
// Where the threads meet over the tuning. The editor and the host's state calls
// set a tuning; the audio thread plays its key table, retunes it itself when MIDI
// Tuning Standard messages come, and hands the result back for saves. Tables move
// through preallocated triple buffers, so the audio thread neither locks nor
// allocates; the other threads take turns on a mutex of their own.
#include "tuning/key_table.hpp"
#include "tuning/triple_buffer.hpp"
#include "tuning/tuning.hpp"
#include "tuning/tuning_message.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace quenmira {

// The audio thread's tuning: the table it plays and where it came from.
struct PlayedTuning {
    KeyTable table;
    std::uint64_t generation = 0; // of the tuning set last, that the table starts from
    bool retuned = false;         // MIDI tuning messages changed it since
    std::array<char, 17> name{};  // the last bulk dump's name
};

class TuningExchange {
public:
    // Any thread but the audio thread.
    void set(Tuning tuning);
    // Loads a scale file (and a keyboard mapping; an empty path: the default)
    // as the editor's tuning control does. False, with one line in `reason`
    // naming the file and the line at fault, when they do not load: the tuning
    // that plays stays.
    bool load_files(const std::filesystem::path& scale, const std::filesystem::path& keymap, std::string& reason);
    void reset() { set(Tuning()); } // twelve-tone equal temperament
    // What a save stores: the tuning set last, or, when MIDI tuning messages
    // came after it, the key table they left.
    Tuning current() const;
    // What the editor shows of current(): a scale's description line, a bulk
    // dump's name, or "12-tone equal temperament"; and whether that is 12-TET.
    // Neither copies the tuning set (its files' text).
    std::string description() const;
    bool is_equal_temperament() const;
    // A note about the last MIDI tuning message refused or taken despite its
    // checksum, once; nullopt when there is none new.
    std::optional<std::string> take_message_note();
    // Whether there is such a note to take: lock-free, any thread (the audio
    // thread asks, to have another thread take it).
    bool has_message_note() const { return notes_.has_fresh(); }

    // Audio thread. A tuning set since the last call replaces `played`: true then.
    bool take(PlayedTuning& played);
    // After MIDI tuning messages changed `played`.
    void publish(const PlayedTuning& played);
    void note_message(const TuningMessageRead& read, const std::array<char, 17>& name);

private:
    // read(current()) under the lock, without copying the tuning set.
    template <class Read>
    auto read_current(Read&& read) const;

    struct MessageNote {
        TuningMessageRead read;
        std::array<char, 17> name{};
    };

    mutable std::mutex mutex_;
    Tuning set_;
    std::uint64_t generation_ = 0;
    TripleBuffer<PlayedTuning> to_audio_;            // written under the mutex
    mutable TripleBuffer<PlayedTuning> from_audio_;  // read under the mutex
    TripleBuffer<MessageNote> notes_;                // read under the mutex
};

// A bulk dump's 16 name bytes as text: printable ASCII, trailing spaces dropped.
std::string dump_name(const std::array<char, 17>& name);

} // namespace quenmira
