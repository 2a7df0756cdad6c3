#include "parameters/interpolatable_value.hpp"

#include <cmath>
#include <limits>

namespace quenmira {

void InterpolatableValue::set_target(double target) {
    // A NaN or infinite target (a host may send any float) would turn the value
    // into NaN for good: every later step from it is NaN too. It is refused.
    if (!std::isfinite(target)) {
        return;
    }
    if (target == value_ || std::abs(target - value_) <= std::numeric_limits<double>::epsilon()) {
        steps_left_ = 0;
        return;
    }
    target_ = target;
    step_ = (target - value_) * (1.0 / glide_steps);
    steps_left_ = glide_steps;
    countdown_ = stamps_per_step;
}

bool InterpolatableValue::advance(double time) {
    // `==` is false when either stamp is NaN, which therefore always counts.
    if (steps_left_ == 0 || time == last_time_) {
        return false;
    }
    last_time_ = time;
    if (--countdown_ > 0) {
        return false;
    }
    value_ += step_;
    --steps_left_;
    countdown_ = stamps_per_step;
    return true;
}

} // namespace quenmira
