#include "plugin/quenmira.hpp"

#include "plugin/host_text.hpp"
#include "plugin/log/log.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace quenmira {

Quenmira::Quenmira(std::optional<HostHandle> host) : host_(host) {}

Quenmira::~Quenmira()
{
    if (log_opened_)
        log::close();
}

void Quenmira::open()
{
    if (!log_opened_)
        log_opened_ = log::open();
}

void Quenmira::set_sample_rate(float rate)
{
    // A rate of 0, a negative or a non-finite rate would make every phase step
    // infinite and the output NaN: keep the last valid rate instead.
    if (!std::isfinite(rate) || rate <= 0.0f)
        return;
    sample_rate_ = static_cast<double>(rate);
    time_per_sample_ = 1.0 / sample_rate_;
}

vst2::intptr Quenmira::can_do(const char* text)
{
    if (text == nullptr)
        return 0;
    const std::string_view asked(text);
    for (const std::string_view known : {"sendVstEvents", "receiveVstEvents", "receiveVstMidiEvent",
                                         "receiveVstTimeInfo"})
        if (asked == known)
            return 1;
    return 0;
}

bool Quenmira::output_properties(vst2::int32 index, vst2::VstPinProperties& properties)
{
    if (index != 0 && index != 1)
        return false;
    std::memset(&properties, 0, sizeof properties);
    const std::string number = std::to_string(index);
    copy_to_host_buffer("Output channel " + number, properties.label, sizeof properties.label);
    copy_to_host_buffer("Out " + number, properties.shortLabel, sizeof properties.shortLabel);
    properties.flags = vst2::kVstPinIsActive;
    properties.arrangementType = vst2::kSpeakerArrUserDefined;
    return true;
}

} // namespace quenmira
