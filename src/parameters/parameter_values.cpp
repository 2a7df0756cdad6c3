#include "parameters/parameter_values.hpp"

#include "parameters/parameter_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quenmira {

namespace {

constexpr int short_decimals = 2;
constexpr int long_decimals = 4;

// Frequencies of five digits leave no room for the unit on the display.
constexpr double frequency_unit_limit = 10000.0;

std::string with_unit(std::string number, std::string_view unit) {
    number += unit;
    return number;
}

// (position - 0.5) x 100 truncated toward zero, saturating, NaN giving 0.
std::int64_t panning_percent(double position) {
    const double percent = (position - 0.5) * 100.0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(percent)) {
        return 0;
    }
    if (percent >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (percent <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(percent);
}

} // namespace

std::string MasterVolumeValue::format() const {
    return with_unit(format_decimals(20.0 * std::log10(gain_), short_decimals), " dB");
}

std::string MasterFrequencyValue::format() const {
    std::string text = format_decimals(hz_, short_decimals);
    return hz_ < frequency_unit_limit ? with_unit(std::move(text), " Hz") : text;
}

std::optional<double> OperatorVolumeValue::from_text(std::string_view text) {
    const auto gain = parse_decimal_number(text);
    if (!gain) {
        return std::nullopt;
    }
    if (std::isnan(*gain)) {
        return 0.0;
    }
    return std::min(std::max(*gain, 0.0), 2.0) / 2.0;
}

std::string OperatorVolumeValue::format() const { return format_decimals(gain_, long_decimals); }

std::string OperatorPanningValue::format() const {
    const std::int64_t percent = panning_percent(position_);
    if (percent > 0) {
        return std::to_string(percent) + "R";
    }
    if (percent < 0) {
        return std::to_string(percent) + "L";
    }
    return "C";
}

std::optional<double> OperatorWaveTypeValue::from_text(std::string_view text) {
    const std::string lower = ascii_lower(text);
    if (lower.find("sin") != std::string::npos) {
        return 0.0;
    }
    if (lower.find("noise") != std::string::npos) {
        return 1.0;
    }
    return std::nullopt;
}

std::string OperatorWaveTypeValue::format() const { return wave_ == WaveType::Noise ? "Noise" : "Sine"; }

std::string OperatorAdditiveValue::format() const {
    return with_unit(format_decimals(100.0 * share_, short_decimals), "%");
}

template <std::size_t ChoiceCount>
std::optional<double> OperatorModulationTargetValue<ChoiceCount>::from_text(std::string_view text) {
    const auto number = parse_unsigned_integer(text);
    if (!number || *number < 1 || *number > ChoiceCount) {
        return std::nullopt;
    }
    return stepped_sync(static_cast<std::size_t>(*number - 1), ChoiceCount);
}

template <std::size_t ChoiceCount>
std::string OperatorModulationTargetValue<ChoiceCount>::format() const {
    return "Operator " + std::to_string(target_ + 1);
}

template class OperatorModulationTargetValue<2>;
template class OperatorModulationTargetValue<3>;

std::string OperatorModulationIndexValue::format() const { return format_decimals(index_, long_decimals); }

std::string OperatorFeedbackValue::format() const {
    return with_unit(format_decimals(100.0 * amount_, short_decimals), "%");
}

std::optional<double> OperatorFrequencyRatioValue::from_text(std::string_view text) {
    const auto ratio = parse_decimal_number(text);
    if (!ratio) {
        return std::nullopt;
    }
    return stepped_sync(nearest_step_position(operator_frequency_ratio_steps, *ratio),
                        operator_frequency_ratio_steps.size());
}

std::string OperatorFrequencyRatioValue::format() const { return format_decimals(get(), long_decimals); }

std::string OperatorFrequencyFreeValue::format() const { return format_decimals(factor_, long_decimals); }

std::string OperatorFrequencyFineValue::format() const { return format_decimals(factor_, long_decimals); }

template <EnvelopeStage Stage>
std::optional<double> OperatorEnvelopeDurationValue<Stage>::from_text(std::string_view text) {
    const auto seconds = parse_decimal_number(text);
    if (!seconds) {
        return std::nullopt;
    }
    if (std::isnan(*seconds)) {
        return maximum_typed_envelope_duration / 4.0;
    }
    return std::max(std::min(*seconds, maximum_typed_envelope_duration), minimum_envelope_duration) / 4.0;
}

template <EnvelopeStage Stage>
std::string OperatorEnvelopeDurationValue<Stage>::format() const {
    return format_decimals(seconds_, short_decimals);
}

template class OperatorEnvelopeDurationValue<EnvelopeStage::Attack>;
template class OperatorEnvelopeDurationValue<EnvelopeStage::Decay>;
template class OperatorEnvelopeDurationValue<EnvelopeStage::Release>;

template <EnvelopeStage Stage>
std::string OperatorEnvelopeVolumeValue<Stage>::format() const {
    return format_decimals(level_, long_decimals);
}

template class OperatorEnvelopeVolumeValue<EnvelopeStage::Attack>;
template class OperatorEnvelopeVolumeValue<EnvelopeStage::Decay>;

std::optional<double> LfoBpmSyncValue::from_text(std::string_view text) {
    const std::string lower = ascii_lower(text);
    if (lower == "on" || lower == "true") {
        return 0.0;
    }
    if (lower == "off" || lower == "false") {
        return 1.0;
    }
    return std::nullopt;
}

std::string LfoBpmSyncValue::format() const { return on_ ? "On" : "Off"; }

std::string LfoFrequencyRatioValue::format() const { return format_decimals(get(), long_decimals); }

std::string LfoFrequencyFreeValue::format() const { return format_decimals(factor_, long_decimals); }

std::optional<double> LfoModeValue::from_text(std::string_view text) {
    const std::string lower = ascii_lower(text);
    if (lower == "once") {
        return 1.0;
    }
    if (lower == "forever") {
        return 0.0;
    }
    return std::nullopt;
}

std::string LfoModeValue::format() const { return mode_ == LfoMode::Once ? "ONCE" : "LOOP"; }

std::optional<double> LfoShapeValue::from_text(std::string_view text) {
    struct Word {
        std::string_view text;
        LfoShape shape;
    };
    static constexpr std::array<Word, 5> words{{
        {"triangle", LfoShape::Triangle},
        {"saw", LfoShape::Saw},
        {"reverse saw", LfoShape::ReverseSaw},
        {"square", LfoShape::Square},
        {"reverse square", LfoShape::ReverseSquare},
    }};
    const std::string lower = ascii_lower(text);
    for (const Word& word : words) {
        if (lower == word.text) {
            return LfoShapeValue(word.shape).to_sync();
        }
    }
    return std::nullopt;
}

std::string LfoShapeValue::format() const {
    switch (shape_) {
    case LfoShape::Triangle: return "TRIANGLE";
    case LfoShape::Saw: return "SAW";
    case LfoShape::ReverseSaw: return "REV SAW";
    case LfoShape::Square: return "SQUARE";
    case LfoShape::ReverseSquare: return "REV SQR";
    }
    return "";
}

std::string LfoAmountValue::format() const { return format_decimals(amount_, long_decimals); }

} // namespace quenmira
