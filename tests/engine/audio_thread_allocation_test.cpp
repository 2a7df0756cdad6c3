// The audio thread never allocates: every allocation made while the flag of the
// rendering thread is up is counted, while other threads change parameters,
// switch programs, load chunks and set tunings at the same time, while MIDI
// tuning messages come with the notes.
#include "engine/audio_engine.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"
#include "support/allocation_counter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quenmira {
namespace {

TEST(AudioThread, AllocatesNothingWhileOtherThreadsChangeEverything) {
    const std::shared_ptr<SyncState> sync = create_sync_state();
    ASSERT_TRUE(sync);
    const std::vector<char> bank_chunk = sync->get_chunk(false);
    const std::vector<char> preset_chunk = sync->get_chunk(true);
    auto engine = std::make_unique<AudioEngine>(7);

    // Six modulation slots on, reading controllers, pressures, the bend and the
    // per-note sources; one of them on an LFO's amount.
    const ModulationSource sources[] = {ModulationSource::ModWheel,    ModulationSource::ChannelPressure,
                                        ModulationSource::KeyPressure, ModulationSource::Random,
                                        ModulationSource::PitchBend,   ModulationSource::Velocity};
    for (std::size_t i = 0; i < modulation_slot_count; ++i) {
        sync->set_parameter(static_cast<std::int32_t>(slot_parameter_index(i, SlotRow::Source)),
                            static_cast<float>(ModulationSourceValue(sources[i]).to_sync()));
        sync->set_parameter(static_cast<std::int32_t>(slot_parameter_index(i, SlotRow::Target)),
                            static_cast<float>(ModulationTargetValue::at_position(9 * i % 49).to_sync()));
        sync->set_parameter(static_cast<std::int32_t>(slot_parameter_index(i, SlotRow::Amount)), 0.8f);
    }

    // Per block two notes, a pitch bend, a pedal change, a controller with its LSB
    // and both pressures at frames across the block (some beyond it), now and then a
    // channel-mode message; made before the audio thread starts.
    constexpr int lists = 64;
    constexpr int per_list = 9;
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
        list[5] = {(i * 17) % 600, 0xB0, byte(i % 2 == 0 ? 1 : 33), byte(i * 5 % 128)};
        list[6] = {(i * 23) % 800, 0xD0, byte(i * 3 % 128), 0};
        list[7] = {(i * 31) % 900, 0xA0, byte(24 + (i * 7) % 96), byte(i * 9 % 128)};
        list[8] = {(i * 41) % 500, 0xB0, byte(i % 3 == 0 ? 11 : i % 3 == 1 ? 74 : 2), byte(i * 13 % 128)};
    }
    // MIDI tuning messages: a bulk dump, a real-time single note change and one
    // cut short (refused, which the engine notes without a text).
    std::vector<std::uint8_t> dump{0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00};
    dump.resize(6 + 16, 'q');
    for (std::uint8_t key = 0; key < 128; ++key)
        dump.insert(dump.end(), {static_cast<std::uint8_t>(key < 127 ? key + 1 : key), 0x20, 0x00});
    dump.insert(dump.end(), {0x00, 0xF7}); // a wrong checksum, noted too
    const std::vector<std::uint8_t> single{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02,
                                           60,   61,   0x10, 0x00, 64,   63,   0x7F, 0x00, 0xF7};
    const std::vector<std::uint8_t> cut{0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x05, 60, 61};
    const std::vector<std::uint8_t>* sysex[] = {&dump, &single, &cut};
    std::vector<float> left(1024), right(1024);

    std::atomic<bool> done{false};
    std::thread parameters([&] {
        for (unsigned i = 0; !done.load(); ++i) {
            sync->set_parameter(static_cast<std::int32_t>(i % 87), static_cast<float>((i * 37) % 101) / 100.0f);
        }
    });
    std::thread tunings([&] {
        const TuningRead scale = Tuning::from_scala("fifths\n2\n3/2\n2/1\n");
        for (unsigned i = 0; !done.load(); ++i) {
            sync->tuning.set(i % 2 == 0 ? *scale.tuning : Tuning());
            const Tuning saved = sync->tuning.current();
            sync->tuning.take_message_note();
        }
    });
    std::thread programs([&] {
        for (unsigned i = 0; !done.load(); ++i) {
            sync->set_program(i % 128);
            sync->set_chunk(preset_chunk, true);
            if (i % 8 == 0)
                sync->set_chunk(bank_chunk, false);
        }
    });

    float loudest = 0.0f;
    std::thread audio([&] {
        const int block_sizes[] = {512, 7, 64, 1000, 16, 100, 1};
        test::count_allocations(true);
        for (int block = 0; block < 1500; ++block) {
            for (int k = 0; k < per_list; ++k)
                engine->receive_midi(midi[per_list * (block % lists) + k]);
            if (block == 700) { // more than the queue holds: the oldest act early
                for (std::size_t k = 0; k < MidiQueue::capacity + 10; ++k)
                    engine->receive_midi(midi[k % midi.size()]);
            }
            if (block % 3 == 0) {
                const std::vector<std::uint8_t>& message = *sysex[(block / 3) % 3];
                engine->receive_system_exclusive(block % 500, message);
            }
            if (block == 900) { // more than the tuning queue holds
                for (std::size_t k = 0; k < TuningChangeQueue::capacity + 4; ++k)
                    engine->receive_system_exclusive(static_cast<std::int32_t>(k), single);
            }
            const int frames = block_sizes[block % 7];
            engine->process(*sync, left.data(), right.data(), frames);
            for (int i = 0; i < frames; ++i)
                loudest = std::max(loudest, std::abs(left[i]));
        }
        test::count_allocations(false);
    });
    audio.join();
    done = true;
    parameters.join();
    tunings.join();
    programs.join();

    EXPECT_EQ(test::counted_allocations.load(), 0);
    EXPECT_GT(loudest, 0.01f); // it did render sound
}

TEST(AudioThread, CountingSeesAllocations) {
    test::count_allocations(true);
    auto* p = new std::vector<int>(100);
    test::count_allocations(false);
    delete p;
    EXPECT_GE(test::counted_allocations.exchange(0), 2);
}

} // namespace
} // namespace quenmira
