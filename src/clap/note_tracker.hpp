#pragma once
// Which host note each key's voice plays, so that the host hears of its end
// (CLAP's NOTE_END) with the note-on's port, channel, key and note id. Voices are
// per key; hosts count notes per channel and key, so a note on a key another
// channel holds ends the older one at once. Allocation-free (audio thread).
#include "engine/voice.hpp"

#include <array>
#include <cstdint>

namespace quenmira::clap {

struct HostNote {
    std::int32_t note_id = -1;
    std::int16_t port = 0;
    std::int16_t channel = 0;
    std::int16_t key = 0;
};

class NoteTracker {
public:
    // A note-on the engine plays from stream frame `acts_at` (its chunk's start).
    // Answers the note it takes over from another channel, if any.
    bool start(const HostNote& note, std::int64_t acts_at, HostNote& taken_over);

    // After rendering up to stream frame `rendered`: calls ended(note) for every
    // note whose voice has started and no longer sounds, and forgets it.
    template <class Ended>
    void collect_ended(const Voices& voices, std::int64_t rendered, Ended&& ended) {
        for (std::size_t key = 0; key < keys_.size(); ++key) {
            Entry& entry = keys_[key];
            if (entry.open && rendered > entry.acts_at && !voices[key].active) {
                entry.open = false;
                ended(entry.note);
            }
        }
    }

    // Calls found(note) for every note that sounds and matches the address: each
    // field that is not −1 must equal the note's.
    template <class Found>
    void for_each_matching(std::int32_t note_id, std::int16_t port, std::int16_t channel, std::int16_t key,
                           Found&& found) const {
        for (const Entry& entry : keys_) {
            if (entry.open && (note_id < 0 || entry.note.note_id == note_id) && (port < 0 || entry.note.port == port) &&
                (channel < 0 || entry.note.channel == channel) && (key < 0 || entry.note.key == key))
                found(entry.note);
        }
    }

    void clear() { keys_ = {}; }
    bool any_open() const;

private:
    struct Entry {
        bool open = false;
        std::int64_t acts_at = 0;
        HostNote note;
    };
    std::array<Entry, voice_count> keys_{};
};

} // namespace quenmira::clap
