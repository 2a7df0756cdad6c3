#pragma once
// A parameter value that glides to a new target in eight equal steps instead of
// jumping, so a knob turn never clicks. It advances only when it is read with a new
// time stamp (once per 16-sample chunk, whichever voice reads first), taking a step
// every fourth distinct stamp: 8 steps × 4 chunks × 16 samples = 512 samples.
// A glide smooths a change that a sounding voice would click on; with no voice
// sounding there is nothing to smooth, and settle() takes the target at once.
#include <cstdint>

namespace quenmira {

class InterpolatableValue {
public:
    static constexpr std::uint8_t glide_steps = 8;
    static constexpr std::uint8_t stamps_per_step = 4;

    constexpr explicit InterpolatableValue(double initial) : value_(initial) {}

    // Starts a glide from wherever the value has got to. A target within machine
    // epsilon of the current value stops any glide in place instead. A target that
    // is not finite changes nothing.
    void set_target(double target);

    // Counts down once per distinct time stamp (seconds); returns true when this
    // call took a step. Repeated stamps and values at rest change nothing.
    bool advance(double time);

    // Ends a glide in progress at its target, exactly; a value at rest stays.
    void settle() {
        if (steps_left_ > 0) {
            value_ = target_;
            steps_left_ = 0;
            countdown_ = stamps_per_step;
        }
    }

    // Advances at `time`, then returns the current value.
    double get_value(double time) {
        advance(time);
        return value_;
    }

    double current() const { return value_; }
    bool is_gliding() const { return steps_left_ > 0; }
    std::uint8_t steps_left() const { return steps_left_; }
    std::uint8_t countdown() const { return countdown_; }

private:
    double value_;
    double target_ = 0.0; // of the glide in progress
    double step_ = 0.0;
    double last_time_ = 0.0;
    std::uint8_t steps_left_ = 0;
    std::uint8_t countdown_ = stamps_per_step;
};

} // namespace quenmira
