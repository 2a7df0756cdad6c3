/*
 * Records a note-on in the slot of its key and tells whether a note is open.
 */
#include "clap/note_tracker.hpp"

#include <algorithm>

namespace quenmira::clap {

bool NoteTracker::start(const HostNote& note, std::int64_t acts_at, HostNote& taken_over) {
    if (note.key < 0 || static_cast<std::size_t>(note.key) >= keys_.size()) {
        return false;
    }
    Entry& entry = keys_[static_cast<std::size_t>(note.key)];
    const bool other_channel = entry.open && (entry.note.channel != note.channel || entry.note.port != note.port);
    if (other_channel) {
        taken_over = entry.note;
    }
    // A repeat on the same port and channel replaces the entry unreported; its new acts_at keeps
    // collect_ended waiting until rendering passes that frame.
    entry = {true, acts_at, note};
    return other_channel;
}

bool NoteTracker::any_open() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Entry& entry) { return entry.open; });
}

} // namespace quenmira::clap
