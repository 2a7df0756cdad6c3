#pragma once
// The plug-in object a host drives through the effect record.
#include "plugin/host/host_handle.hpp"
#include "vst2/aeffect.hpp"

#include <optional>
#include <vector>

namespace quenmira {

class Quenmira {
public:
    explicit Quenmira(std::optional<HostHandle> host);
    ~Quenmira();
    Quenmira(const Quenmira&) = delete;
    Quenmira& operator=(const Quenmira&) = delete;

    // effOpen: opens the log.
    void open();

    // effSetSampleRate. Rates that are not finite or not above 0 are ignored.
    void set_sample_rate(float rate);
    double sample_rate() const { return sample_rate_; }
    double time_per_sample() const { return time_per_sample_; }

    // effCanDo: 1 for what we do, 0 (don't know) for everything else; never -1.
    static vst2::intptr can_do(const char* text);

    // effGetOutputProperties for pin 0 and 1; false for other pins.
    static bool output_properties(vst2::int32 index, vst2::VstPinProperties& properties);

    const vst2::ERect& editor_rect() const { return editor_rect_; }

private:
    std::optional<HostHandle> host_;
    double sample_rate_ = 44100.0;
    double time_per_sample_ = 1.0 / 44100.0;
    bool log_opened_ = false;
    vst2::ERect editor_rect_{0, 0, 812, 924};
};

} // namespace quenmira
