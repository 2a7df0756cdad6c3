#pragma once
// How the way a note is played scales an operator: the key velocity its volume
// (through a sensitivity and a curve), the key its volume (level scaling, dB per
// octave on either side of a break key) and its stage times (rate scaling). Each
// factor is exactly 1 at its setting's default, so those settings leave the sound
// bit for bit as it was without them.
#include "parameters/parameter_enums.hpp"

#include <optional>

namespace quenmira {

// (1 − sensitivity) + sensitivity × curve(velocity); velocity and sensitivity 0–1.
double velocity_factor(double velocity, double sensitivity, VelocityCurve curve);

struct KeyScaling {
    int break_key;             // MIDI key the scaling turns around
    double low_db_per_octave;  // level change per octave below the break key
    double high_db_per_octave; // and above it
    double rate;               // share 0–1: at 1, each octave above the break key halves the stage times

    friend bool operator==(const KeyScaling&, const KeyScaling&) = default;
};

// The most level scaling raises an operator: 4 (≈ +12 dB), so a steep boost towards
// the far end of the keyboard cannot run away.
inline constexpr double maximum_key_level_factor = 4.0;

// 10^(dB / 20) for the key's distance from the break key, at most 4.
double key_level_factor(int key, const KeyScaling& scaling);
// 2^(−rate × (key − break key) / 12), the factor on attack, decay and release.
double stage_time_factor(int key, const KeyScaling& scaling);

// The key factors of one operator of one voice. The key of a voice never changes and
// its scaling seldom does, so the powers are worked out again only when it does.
class KeyScalingFactors {
public:
    void follow(int key, const KeyScaling& scaling) {
        if (scaling_ != scaling) {
            scaling_ = scaling;
            level_ = key_level_factor(key, scaling);
            stage_time_ = stage_time_factor(key, scaling);
        }
    }
    double level() const { return level_; }
    double stage_time() const { return stage_time_; }

private:
    std::optional<KeyScaling> scaling_; // what the factors were worked out for
    double level_ = 1.0;
    double stage_time_ = 1.0;
};

} // namespace quenmira
