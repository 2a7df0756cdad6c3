#pragma once
// The audio thread's working form of one parameter: set from a sync value, read as
// the typed value the generator uses, optionally shifted for this read only by an
// LFO addition given in sync units (0–1). limit_sync (parameter_tables.hpp) is the
// clamp every shifted read applies.
#include "parameters/parameter_tables.hpp"

#include <optional>

namespace quenmira {

template <typename Value>
class ProcessingParameter {
public:
    virtual void set_from_sync(double sync) = 0;

    // time is the chunk's time stamp in seconds; gliding members advance at most
    // once per distinct stamp. The stored value and any glide keep no trace of the
    // addition. The addition comes by reference: an optional passed by value is
    // rebuilt from a flag byte into a register, a store-forwarding stall per read.
    virtual Value get_value_with_lfo_addition(double time, const std::optional<double>& lfo_addition) = 0;

    Value get_value(double time) { return get_value_with_lfo_addition(time, std::nullopt); }

protected:
    ProcessingParameter() = default;
    ProcessingParameter(const ProcessingParameter&) = default;
    ProcessingParameter& operator=(const ProcessingParameter&) = default;
    ~ProcessingParameter() = default;
};

} // namespace quenmira
