/*
 * Scales controller and bend values to doubles and looks them up by modulation source.
 * ChannelControllers stores what the channel sends, and channel_source_value reads it;
 * voice_source_value reads what belongs to one note. Expression and brightness exist in both, and
 * voice_overrides tells whether the voice has its own.
 */
#include "engine/modulation_sources.hpp"

#include "engine/voice.hpp"

#include <algorithm>

namespace quenmira {

namespace {

constexpr std::uint8_t mod_wheel = 1, breath = 2, foot = 4, expression = 11, brightness = 74;
constexpr std::uint8_t lsb_offset = 32;
constexpr int bend_centre = 8192;

// Index into the controllers with an LSB, or -1.
int fine_index(std::uint8_t msb_number) {
    switch (msb_number) {
    case mod_wheel: return 0;
    case breath: return 1;
    case foot: return 2;
    case expression: return 3;
    default: return -1;
    }
}

} // namespace

bool ChannelControllers::control_change(std::uint8_t number, std::uint8_t value) {
    // In the order of the indices fine_index returns.
    double* const targets[] = {&sources_.mod_wheel, &sources_.breath, &sources_.foot, &sources_.expression};
    if (number == brightness) {
        sources_.brightness = value / 127.0;
        return true;
    }
    if (const int i = fine_index(number); i >= 0) {
        // Kept so that a later LSB can be joined to it; 127 alone already gives 1.0.
        fine_msb_[i] = value;
        *targets[i] = value / 127.0;
        return true;
    }
    // Controller 33 is the LSB of controller 1: after an MSB of 64, an LSB of 0 gives 8192 /
    // 16383, about 0.5.
    if (number >= lsb_offset) {
        if (const int i = fine_index(static_cast<std::uint8_t>(number - lsb_offset)); i >= 0) {
            *targets[i] = (fine_msb_[i] * 128 + value) / 16383.0;
            return true;
        }
    }
    return false;
}

// 16383 reaches the full range as 0 does, so each side takes its own scale.
void ChannelControllers::pitch_bend(int value) {
    const int offset = value - bend_centre;
    // 8192 gives 0, 16383 gives 8191 / 8191 = 1 and 0 gives -8192 / 8192 = -1.
    sources_.pitch_bend = static_cast<double>(offset) / (offset > 0 ? bend_centre - 1 : bend_centre);
}

// Key 0 gives -1, key 60 gives 0 and key 120 gives 1; the cap holds keys above 120 at 1.
double key_source_value(std::uint8_t key) { return std::min((key - 60) / 60.0, 1.0); }

double channel_source_value(ModulationSource source, const ChannelSources& channel) {
    switch (source) {
    case ModulationSource::ModWheel: return channel.mod_wheel;
    case ModulationSource::Breath: return channel.breath;
    case ModulationSource::Foot: return channel.foot;
    case ModulationSource::Expression: return channel.expression;
    case ModulationSource::Brightness: return channel.brightness;
    case ModulationSource::ChannelPressure: return channel.channel_pressure;
    case ModulationSource::PitchBend: return channel.pitch_bend;
    default: return 0.0;
    }
}

bool voice_overrides(ModulationSource source, const Voice& voice) {
    // A negative value means that the note has none of its own; 0 counts as one.
    return (source == ModulationSource::Expression && voice.expressions.expression >= 0.0) ||
           (source == ModulationSource::Brightness && voice.expressions.brightness >= 0.0);
}

double voice_source_value(ModulationSource source, const Voice& voice) {
    switch (source) {
    // Turns the negative mark of an absent value into 0.
    case ModulationSource::Expression: return std::max(voice.expressions.expression, 0.0);
    case ModulationSource::Brightness: return std::max(voice.expressions.brightness, 0.0);
    case ModulationSource::Velocity: return voice.velocity;
    case ModulationSource::Key: return key_source_value(voice.key);
    case ModulationSource::KeyPressure: return voice.key_pressure;
    case ModulationSource::Random: return voice.random;
    default: return 0.0;
    }
}

} // namespace quenmira
