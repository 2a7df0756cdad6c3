/*
 * Passes tunings between the audio thread and the others. A set tuning goes out through one triple
 * buffer, and the table that MIDI messages changed comes back through a second. Both carry a
 * generation number, which tells whether the returned table still belongs to the tuning set last.
 * A third buffer carries notes about messages. The mutex makes the many non-audio threads count as
 * the single writer or reader each buffer allows.
 */
#include "tuning/tuning_exchange.hpp"

#include "tuning/tuning_files.hpp"

namespace quenmira {

void TuningExchange::set(Tuning tuning) {
    std::lock_guard lock(mutex_);
    set_ = std::move(tuning);
    ++generation_;
    // The slot may hold an older tuning, so each field is written before publishing.
    PlayedTuning& next = to_audio_.back();
    next.table = set_.table();
    next.generation = generation_;
    next.retuned = false;
    next.name.fill('\0');
    to_audio_.publish();
}

bool TuningExchange::load_files(const std::filesystem::path& scale, const std::filesystem::path& keymap,
                                std::string& reason) {
    // The files are read before set takes the mutex, so a slow disk holds up no other thread.
    TuningRead read = read_tuning_files(scale, keymap);
    if (!read.tuning) {
        reason = std::move(read.error);
        return false;
    }
    set(std::move(*read.tuning));
    return true;
}

template <class Read>
auto TuningExchange::read_current(Read&& read) const {
    std::lock_guard lock(mutex_);
    // The result can be ignored: with nothing new, front still holds the last table taken.
    from_audio_.take();
    const PlayedTuning& played = from_audio_.front();
    // If the audio thread retuned generation 3 and set has since made it 4, the retuned table is
    // out of date and the set tuning wins, even before the audio thread has picked it up.
    if (played.retuned && played.generation == generation_)
        return read(Tuning::from_keys(played.table, dump_name(played.name)));
    return read(set_);
}

Tuning TuningExchange::current() const {
    return read_current([](const Tuning& tuning) { return tuning; });
}

std::string TuningExchange::description() const {
    return read_current([](const Tuning& tuning) { return tuning.description(); });
}

bool TuningExchange::is_equal_temperament() const {
    return read_current([](const Tuning& tuning) { return tuning.is_equal_temperament(); });
}

std::optional<std::string> TuningExchange::take_message_note() {
    std::lock_guard lock(mutex_);
    if (!notes_.take())
        return std::nullopt;
    const MessageNote& note = notes_.front();
    return tuning_message_note(note.read, dump_name(note.name));
}

bool TuningExchange::take(PlayedTuning& played) {
    if (!to_audio_.take())
        return false;
    played = to_audio_.front();
    return true;
}

void TuningExchange::publish(const PlayedTuning& played) {
    from_audio_.back() = played;
    from_audio_.publish();
}

void TuningExchange::note_message(const TuningMessageRead& read, const std::array<char, 17>& name) {
    MessageNote& note = notes_.back();
    note.read = read;
    note.name = name;
    notes_.publish();
}

std::string dump_name(const std::array<char, 17>& name) {
    std::string text;
    for (const char c : name) {
        if (c == '\0')
            break;
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    // A name of 16 spaces becomes empty, and the description is then plain "MIDI tuning".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace quenmira
