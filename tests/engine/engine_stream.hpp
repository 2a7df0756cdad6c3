#pragma once
// An engine driven as a host drives it, block by block, with the whole output kept
// as one stream so that tests can ask at which stream frame something happened.
#include "engine/audio_engine.hpp"
#include "preset_bank/sync_state.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quenmira::test {

class EngineStream {
public:
    explicit EngineStream(AudioGenKind kind = detected_audio_gen_kind())
        : sync_(std::make_unique<SyncState>()),
          engine_(std::make_unique<AudioEngine>(42, kind)) {}

    void send(std::int32_t delta, std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0) {
        engine_->receive_midi({delta, status, data1, data2});
    }
    void note_on(std::int32_t delta, std::uint8_t key, std::uint8_t velocity = 127) {
        send(delta, 0x90, key, velocity);
    }
    void note_off(std::int32_t delta, std::uint8_t key) { send(delta, 0x80, key, 0); }
    void controller(std::int32_t delta, std::uint8_t number, std::uint8_t value) { send(delta, 0xB0, number, value); }
    // 14-bit value, 8192 the centre.
    void pitch_bend(std::int32_t delta, int value) {
        send(delta, 0xE0, static_cast<std::uint8_t>(value & 0x7F), static_cast<std::uint8_t>(value >> 7));
    }

    // One block of `frames`, appended to the stream. The new frames start as NaN, so
    // a frame the engine leaves unwritten shows.
    void block(std::int32_t frames) {
        const std::size_t start = left_.size();
        constexpr float unwritten = std::numeric_limits<float>::quiet_NaN();
        left_.resize(start + static_cast<std::size_t>(frames), unwritten);
        right_.resize(left_.size(), unwritten);
        engine_->process(*sync_, left_.data() + start, right_.data() + start, frames);
    }
    // Blocks of `frames` until the stream holds at least `total` frames.
    void blocks_until(std::size_t total, std::int32_t frames) {
        while (left_.size() < total)
            block(frames);
    }

    std::int64_t frames() const { return static_cast<std::int64_t>(left_.size()); }
    // Stream frame of the first frame of the chunk in which the key's note (its last
    // note-on) started: rendered chunks minus the frames the voice has sounded.
    std::int64_t note_start(std::uint8_t key) const {
        const double dt = engine_->time_per_sample();
        return std::llround(engine_->time() / dt) - std::llround(voice(key).duration / dt);
    }
    // The first stream frame at or after `from` that is not silent; -1 if none.
    std::int64_t first_sound(std::size_t from = 0) const {
        for (std::size_t i = from; i < left_.size(); ++i) {
            if (left_[i] != 0.0f || right_[i] != 0.0f)
                return static_cast<std::int64_t>(i);
        }
        return -1;
    }
    bool silent_from(std::size_t from) const { return first_sound(from) < 0; }

    const Voice& voice(std::uint8_t key) const { return engine_->voices()[key]; }
    AudioEngine& engine() { return *engine_; }
    SyncState& sync() { return *sync_; }
    const std::vector<float>& left() const { return left_; }
    const std::vector<float>& right() const { return right_; }

private:
    std::unique_ptr<SyncState> sync_;
    std::unique_ptr<AudioEngine> engine_;
    std::vector<float> left_, right_;
};

} // namespace quenmira::test
