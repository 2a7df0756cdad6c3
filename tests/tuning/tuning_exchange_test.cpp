// The hand-over of key tables between the threads: what the audio thread plays,
// and what a save stores, whichever of a set tuning and MIDI retuning came last.
#include "tuning/tuning_exchange.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quenmira;

namespace {

// A text that fails to parse is recorded as a failure with its reason, and the test goes on with a
// default Tuning instead of reading an empty optional.
Tuning scale(const char* text) {
    TuningRead read = Tuning::from_scala(text);
    EXPECT_TRUE(read.tuning) << read.error;
    return read.tuning.value_or(Tuning());
}

} // namespace

TEST(TuningExchange, TheAudioSideTakesASetTableOnce) {
    TuningExchange exchange;
    PlayedTuning played;
    EXPECT_FALSE(exchange.take(played)) << "nothing set yet";
    const Tuning quarter = scale("quarter tones\n24\n" 
                                 "50.\n100.\n150.\n200.\n250.\n300.\n350.\n400.\n450.\n500.\n550.\n600.\n"
                                 "650.\n700.\n750.\n800.\n850.\n900.\n950.\n1000.\n1050.\n1100.\n1150.\n2/1\n");
    exchange.set(quarter);
    ASSERT_TRUE(exchange.take(played));
    EXPECT_EQ(played.table, quarter.table());
    EXPECT_FALSE(played.retuned);
    EXPECT_FALSE(exchange.take(played)) << "taken already";
    // Taking leaves the set tuning in place for current().
    EXPECT_EQ(exchange.current(), quarter);
}

TEST(TuningExchange, ASaveStoresWhicheverCameLastOfASetTuningAndMidiRetuning) {
    TuningExchange exchange;
    PlayedTuning played;
    const Tuning fifths = scale("fifths\n2\n3/2\n2/1\n");
    exchange.set(fifths);
    ASSERT_TRUE(exchange.take(played));

    // Plays the part of MIDI retuning: the audio side edits its own copy of the table, and the
    // change reaches current() through publish().
    played.table.set_frequency(60, 300.0);
    played.retuned = true;
    played.name = {'D', 'u', 'm', 'p'};
    exchange.publish(played);
    const Tuning retuned = exchange.current();
    EXPECT_EQ(retuned.source(), Tuning::Source::Keys);
    EXPECT_EQ(retuned.name(), "Dump");
    EXPECT_DOUBLE_EQ(retuned.table().frequency(60), 300.0);
    EXPECT_EQ(retuned.table().frequency(61), fifths.table().frequency(61)) << "the rest of the scale stays";

    // A tuning set afterwards wins, even before the audio side has taken it.
    exchange.set(Tuning());
    EXPECT_TRUE(exchange.current().is_equal_temperament());
    exchange.publish(played); // the audio side's table, still from before the set
    EXPECT_TRUE(exchange.current().is_equal_temperament());
}

// Round 1 sets every key to 101 Hz, round 2 to 102 Hz and so on. A table mixed from two rounds
// therefore has some key that differs from key 0, which both threads look for and count in torn.
TEST(TuningExchange, StressTablesArriveWholeWhileTheAudioThreadTakesAndPublishes) {
    TuningExchange exchange;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread audio([&] {
        PlayedTuning played;
        while (!stop.load()) {
            if (exchange.take(played)) {
                // Every key of a set table holds the same frequency.
                for (std::size_t key = 1; key < key_count; ++key)
                    if (played.table.frequency(key) != played.table.frequency(0))
                        torn.fetch_add(1);
                // Publishing what was taken brings the other direction into the race: current() on
                // the main thread then runs against publish() as well as take().
                played.retuned = true;
                exchange.publish(played);
            }
        }
    });
    for (int round = 1; round <= 2000; ++round) {
        KeyTable flat;
        for (std::size_t key = 0; key < key_count; ++key)
            flat.set_frequency(key, 100.0 + round);
        exchange.set(Tuning::from_keys(flat));
        const Tuning saved = exchange.current();
        for (std::size_t key = 1; key < key_count; ++key)
            if (saved.table().frequency(key) != saved.table().frequency(0))
                torn.fetch_add(1);
    }
    // The audio loop ends on this flag alone, so it must be set before the join; torn is read once
    // no thread can add to it.
    stop.store(true);
    audio.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(TuningExchange, AMessageNoteIsTakenOnce) {
    TuningExchange exchange;
    EXPECT_EQ(exchange.take_message_note(), std::nullopt);
    // A refusal filled in by hand to check the wording: form and value come out in hex (02 and
    // 12), the byte position in decimal (11).
    TuningMessageRead refused;
    refused.outcome = TuningMessageOutcome::Refused;
    refused.fault = TuningMessageFault::NoEnd;
    refused.form = 0x02;
    refused.byte = 11;
    refused.value = 0x12;
    exchange.note_message(refused, {});
    const std::optional<std::string> note = exchange.take_message_note();
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "tuning message (08 02) refused: byte 11 is 12, not the F7 that ends it");
    EXPECT_EQ(exchange.take_message_note(), std::nullopt);
}
