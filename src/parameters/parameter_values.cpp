/*
 * Gives the parameter value types their text side: from_text turns typed text into a sync value,
 * format shows the value held, and text_forms words the help on what may be typed. Typed numbers
 * go through the parsers of parameter_text, in most cases a check against the shown range, and
 * then the inverse of the type's own scale or step table. Names are looked up in small tables
 * instead. The functions share no changing state. What ties them is that from_text must read what
 * format writes, so decimals, units and name tables serve both directions and have to change
 * together.
 */
#include "parameters/parameter_values.hpp"

#include "parameters/parameter_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace quenmira {

namespace {

// These counts set the digits format writes and also, where from_text checks a range, how far past
// an end a typed number may lie: 0.005 for two decimals, 0.00005 for four. Changing one side alone
// could stop the shown text of an end from reading back.
constexpr int short_decimals = 2;
constexpr int long_decimals = 4;

// Frequencies of five digits leave no room for the unit on the display.
constexpr double frequency_unit_limit = 10000.0;

// The unit brings its own space where one is wanted, as in " dB" against "%".
std::string with_unit(std::string number, std::string_view unit) {
    number += unit;
    return number;
}

// Gain 2 (sync 1), the loudest master volume, in dB.
const double loudest_master_level = 20.0 * std::log10(2.0);

// A value a hair below zero shows as "-0.00"; typed back, that minus sign must
// keep the sync value a hair below the one of zero, or the text would lose it.
double keeping_negative_zero(double sync, double typed) {
    // Zero and minus zero compare equal, so the sign bit tells them apart. For a master volume
    // typed as "-0.00" the sync value 0.5 becomes the next double below it.
    return typed == 0.0 && std::signbit(typed) ? std::nextafter(sync, 0.0) : sync;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A number that is itself the typed value's sync value: a level, share or amount
// shown as `scale` x sync with `decimals` digits, in `unit` or none.
std::optional<double> scaled_number_from_text(std::string_view text, std::string_view unit, double scale,
                                              int decimals) {
    const auto number = parse_number_in_unit(text, unit);
    if (!number) {
        return std::nullopt;
    }
    // With scale 100 and two decimals, "25" gives 0.25 and "100.004" is taken as 100, giving 1,
    // while "100.01" is refused.
    const auto shown = within_shown_range(*number, 0.0, scale, decimals);
    return shown ? std::optional<double>(*shown / scale) : std::nullopt;
}

// A time typed as a number alone, in "s" or in "ms", in seconds (NaN as typed).
std::optional<double> typed_seconds(std::string_view text) {
    const auto parsed = parse_number_and_unit(text);
    // The parser has lower-cased the unit, so "MS" matches too. A unit other than these refuses
    // the text instead of being ignored.
    if (!parsed || (parsed->unit != "" && parsed->unit != "s" && parsed->unit != "ms")) {
        return std::nullopt;
    }
    // "250 ms" gives 0.25. NaN passes through, and the callers treat it differently: an envelope
    // duration takes it as the longest time, an LFO delay refuses it.
    return parsed->unit == "ms" ? parsed->number / 1000.0 : parsed->number;
}

// The position of the name typed among `names`, in any letter case and spacing.
template <std::size_t N>
std::optional<std::size_t> typed_name_position(std::string_view text, const std::array<std::string_view, N>& names) {
    // The whole name must match; a part of one is not enough. The position returned is that in the
    // names table, so a caller that indexes a step table with it needs both tables in the same
    // order.
    const std::string words = normalised_words(text);
    for (std::size_t i = 0; i < N; ++i) {
        if (words == ascii_lower(names[i])) {
            return i;
        }
    }
    return std::nullopt;
}

// A factor or index shown with four decimals, read back through the inverse of
// its interpolated table.
template <std::size_t N>
std::optional<double> interpolated_number_from_text(std::string_view text, const std::array<double, N>& entries) {
    // An empty unit means that only a bare number passes; "2 x" is refused.
    const auto number = parse_number_in_unit(text, "");
    if (!number) {
        return std::nullopt;
    }
    // The 4 has to equal long_decimals, with which the format functions of these values write
    // their text.
    const auto shown = within_shown_range(*number, entries.front(), entries.back(), 4);
    // The inverse adds up segment shares in floating point, so its sum could end a rounding error
    // above 1; the clamp keeps the result inside 0-1.
    return shown ? std::optional<double>(clamp_sync(interpolated_inverse(entries, *shown))) : std::nullopt;
}

template <std::size_t N>
std::string interpolated_number_forms(std::string_view what, const std::array<double, N>& entries,
                                      std::string_view example) {
    // The ends are read from the table, so the help follows a change to it. The example "1" is
    // fixed, so a table used here must have 1 within its range.
    return std::string(what) + " from " + format_shortest(entries.front()) + " to " +
           format_shortest(entries.back()) + ", e.g. \"1\", " + quoted(example);
}

// (position - 0.5) x 100 truncated toward zero, saturating, NaN giving 0.
std::int64_t panning_percent(double position) {
    // Truncation makes everything less than one percent from the centre count as 0: position 0.505
    // gives about 0.5 and so 0, position 0.25 gives -25.
    const double percent = (position - 0.5) * 100.0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Converting NaN or a double beyond the 64-bit range to an integer is undefined behaviour, so
    // these cases return before the cast.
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

std::optional<double> MasterVolumeValue::from_text(std::string_view text) {
    const auto level = parse_number_in_unit(text, "dB");
    if (!level) {
        return std::nullopt;
    }
    // Minus infinity is silence, sync 0. It must be caught before the range check, whose low end
    // is the lowest finite double and which would refuse it.
    if (*level == -std::numeric_limits<double>::infinity()) {
        return 0.0;
    }
    // There is no lowest finite level, only a top of about 6.0206 dB. "6.025" lies within 0.005 of
    // it and is taken as the top; "6.03" is refused.
    const auto shown =
        within_shown_range(*level, -std::numeric_limits<double>::max(), loudest_master_level, short_decimals);
    if (!shown) {
        return std::nullopt;
    }
    // Level to gain, then gain 0-2 to sync 0-1: "-6" gives a gain of about 0.5012 and a sync value
    // of about 0.2506. The minimum catches a power rounded just above 2 at the top.
    return keeping_negative_zero(std::min(std::pow(10.0, *shown / 20.0) / 2.0, 1.0), *level);
}

std::string MasterVolumeValue::text_forms() {
    // The upper end is written by format itself, so the help shows it just as the display does,
    // "6.02 dB".
    return "a level in dB from -inf to " + MasterVolumeValue(2.0).format() + R"(, e.g. "-6", "-6 dB", "-inf")";
}

std::string MasterVolumeValue::format() const {
    // A gain of 0 has the logarithm minus infinity and shows as "-inf dB", which from_text reads
    // back as sync 0.
    return with_unit(format_decimals(20.0 * std::log10(gain_), short_decimals), " dB");
}

std::optional<double> MasterFrequencyValue::from_text(std::string_view text) {
    const auto parsed = parse_number_and_unit(text);
    // True only if parsing succeeded, which is what makes the uses of parsed below valid.
    const bool in_hertz = parsed && (parsed->unit.empty() || parsed->unit == "hz" || parsed->unit == "khz");
    if (!in_hertz || std::isnan(parsed->number)) {
        return std::nullopt;
    }
    // The range check works in Hz, so kilohertz are converted first: "1.5 kHz" becomes 1500.
    const double hz = parsed->unit == "khz" ? 1000.0 * parsed->number : parsed->number;
    const auto shown =
        within_shown_range(hz, master_frequency_steps.front(), master_frequency_steps.back(), short_decimals);
    if (!shown) {
        return std::nullopt;
    }
    // 440 Hz is entry 6 of the 12, at the top of segment 5, so its sync value is 5/11 + 1/11,
    // about 0.545.
    return clamp_sync(interpolated_inverse(master_frequency_steps, *shown));
}

std::string MasterFrequencyValue::text_forms() {
    return R"(a frequency in Hz from 20 to 20000, e.g. "440", "440 Hz", "1.5 kHz")";
}

std::string MasterFrequencyValue::format() const {
    std::string text = format_decimals(hz_, short_decimals);
    // From 10000 Hz up the text is the number alone, such as "12000.00". It still reads back,
    // because from_text takes a number without a unit as Hz.
    return hz_ < frequency_unit_limit ? with_unit(std::move(text), " Hz") : text;
}

std::optional<double> OperatorVolumeValue::from_text(std::string_view text) {
    // Read by the plain number parser, so neither a unit nor a typographic minus sign is accepted
    // here.
    const auto gain = parse_decimal_number(trim_spaces(text));
    if (!gain) {
        return std::nullopt;
    }
    // Handled apart because std::max and std::min, called in this argument order, would hand NaN
    // on as the result.
    if (std::isnan(*gain)) {
        return 0.0;
    }
    // A gain outside 0-2 is pulled to the nearest end instead of refused: "3" gives sync 1 and
    // "-1" gives 0.
    return std::min(std::max(*gain, 0.0), 2.0) / 2.0;
}

std::string OperatorVolumeValue::text_forms() { return R"(a gain from 0 to 2 (1 is full level), e.g. "1", "0.5")"; }

std::string OperatorVolumeValue::format() const { return format_decimals(gain_, long_decimals); }

namespace {

// The sync value of a position in percent, moved by the few units in the last
// place it may take to show that percent again: the display truncates, so a
// position a rounding error short of its whole percent would show the one before.
double panning_sync(double percent) {
    // For 7 percent this is the double just below 0.57. Taking 0.5 away and multiplying by 100
    // gives 6.999..., which truncates to 6; one step up shows 7.
    double position = (50.0 + percent) / 100.0;
    const auto shown = static_cast<std::int64_t>(percent);
    for (int nudge = 0; nudge < 16 && panning_percent(position) != shown; ++nudge) {
        // Steps lead away from the centre, the way that raises the truncated percent. The targets
        // lie beyond 0 and 1, so a step is still possible at either end; the caller clamps the
        // result.
        position = std::nextafter(position, percent > 0.0 ? 2.0 : -1.0);
    }
    return position;
}

// "C", "25L", "-25L", "L25", "10R", "R10", or a signed number (left negative).
std::optional<double> panning_percent_from_text(std::string_view text) {
    const std::string lower = ascii_lower(trim_spaces(text));
    // The words come before the tests on single letters, since "center" ends in 'r' and would
    // otherwise be tried as a number on the right side.
    if (lower == "c" || lower == "center" || lower == "centre") {
        return 0.0;
    }
    // first and last below need at least one character.
    if (lower.empty()) {
        return std::nullopt;
    }
    const char first = lower.front();
    const char last = lower.back();
    if (first == 'l' || first == 'r') {
        const auto number = parse_number_in_unit(std::string_view(lower).substr(1), "");
        // After a leading letter the side is already given, so a sign is refused: "L-25" and even
        // "L-0" give nothing.
        if (!number || std::signbit(*number)) {
            return std::nullopt;
        }
        return first == 'l' ? -*number : *number;
    }
    if (last == 'l' || last == 'r') {
        const auto number = parse_number_in_unit(std::string_view(lower).substr(0, lower.size() - 1), "");
        if (!number) {
            return std::nullopt;
        }
        // The display gives the left side its minus sign; a minus on the right means nothing.
        if (last == 'r' && std::signbit(*number) && *number != 0.0) {
            return std::nullopt;
        }
        // "25L" and "-25L" both become -25, so the display's own form and the unsigned one mean
        // the same position.
        return last == 'l' ? -std::fabs(*number) : *number;
    }
    return parse_number_in_unit(lower, "");
}

} // namespace

std::optional<double> OperatorPanningValue::from_text(std::string_view text) {
    const auto percent = panning_percent_from_text(text);
    if (!percent) {
        return std::nullopt;
    }
    // With no decimals shown the margin is half a percent: "50.4" is taken as 50, "50.6" is
    // refused.
    const auto shown = within_shown_range(*percent, -50.0, 50.0, 0);
    return shown ? std::optional<double>(std::clamp(panning_sync(*shown), 0.0, 1.0)) : std::nullopt;
}

std::string OperatorPanningValue::text_forms() {
    return R"(a position from -50L (left) through C to 50R (right), e.g. "C", "25L", "L25", "10R", "R10")";
}

std::string OperatorPanningValue::format() const {
    // The left side keeps the minus sign of its number, as in "-25L", and from_text accepts that
    // form. Less than one whole percent to either side shows as "C".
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
    // Searches inside the text, so "sine", "Sinus" and "sine wave" all match. Sine is tested first
    // and wins if both words occur.
    if (lower.find("sin") != std::string::npos) {
        return 0.0;
    }
    if (lower.find("noise") != std::string::npos) {
        return 1.0;
    }
    return std::nullopt;
}

std::string OperatorWaveTypeValue::text_forms() { return R"(a wave, "Sine" or "Noise")"; }

std::string OperatorWaveTypeValue::format() const { return wave_ == WaveType::Noise ? "Noise" : "Sine"; }

std::optional<double> OperatorAdditiveValue::from_text(std::string_view text) {
    // The share is shown as 100 times the sync value, so "25 %" gives 0.25 and reads "25.00%"
    // again.
    return scaled_number_from_text(text, "%", 100.0, short_decimals);
}

std::string OperatorAdditiveValue::text_forms() { return R"(a share in % from 0 to 100, e.g. "25", "25 %", "25%")"; }

std::string OperatorAdditiveValue::format() const {
    return with_unit(format_decimals(100.0 * share_, short_decimals), "%");
}

template <std::size_t ChoiceCount>
std::optional<double> OperatorModulationTargetValue<ChoiceCount>::from_text(std::string_view text) {
    // The operator's number alone, or after the word as the display shows it.
    std::string words = normalised_words(text);
    // The words are already lower-cased with single spaces, so one space after the prefix is
    // enough. The space is required: "op 2" is read, "op2" is refused. Only one prefix is removed.
    for (const std::string_view word : {"operator ", "op. ", "op "}) {
        if (words.starts_with(word)) {
            words.erase(0, word.size());
            break;
        }
    }
    const auto number = parse_unsigned_integer(words);
    // Zero must be refused here, because the subtraction below is unsigned and would wrap around.
    if (!number || *number < 1 || *number > ChoiceCount) {
        return std::nullopt;
    }
    // With three choices, operator 2 is position 1 and gives 1 * 1/2 = 0.5; the stepped lookup
    // turns 0.5 * 3 = 1.5 back into position 1.
    return stepped_sync(static_cast<std::size_t>(*number - 1), ChoiceCount);
}

template <std::size_t ChoiceCount>
std::string OperatorModulationTargetValue<ChoiceCount>::text_forms() {
    std::string forms = "an operator to modulate, ";
    for (std::size_t target = 0; target < ChoiceCount; ++target) {
        // Puts a comma between names and " or " before the last; with two choices only the " or "
        // appears.
        forms += target == 0 ? "" : (target + 1 == ChoiceCount ? " or " : ", ");
        forms += quoted(OperatorModulationTargetValue(target).format());
    }
    return forms + " (or its number alone)";
}

template <std::size_t ChoiceCount>
std::string OperatorModulationTargetValue<ChoiceCount>::format() const {
    // The target is held as a zero-based index and shown counted from 1, the reverse of the
    // subtraction in from_text.
    return "Operator " + std::to_string(target_ + 1);
}

// The member templates are defined in this source file, so other files can link only to the sizes
// instantiated here. 2 and 3 are the sizes of the target lists of operators 3 and 4; another size
// needs its own line.
template class OperatorModulationTargetValue<2>;
template class OperatorModulationTargetValue<3>;

std::optional<double> OperatorModulationIndexValue::from_text(std::string_view text) {
    // "2.5" lies halfway between entry 6 (2.0) and entry 7 (3.0) of 16, so its sync value is
    // 6.5/15, about 0.433.
    return interpolated_number_from_text(text, modulation_index_steps);
}

std::string OperatorModulationIndexValue::text_forms() {
    return interpolated_number_forms("a modulation index", modulation_index_steps, "2.5");
}

std::string OperatorModulationIndexValue::format() const { return format_decimals(index_, long_decimals); }

std::optional<double> OperatorFeedbackValue::from_text(std::string_view text) {
    return scaled_number_from_text(text, "%", 100.0, short_decimals);
}

std::string OperatorFeedbackValue::text_forms() {
    return R"(an amount in % from 0 to 100, e.g. "25", "25 %", "25%")";
}

std::string OperatorFeedbackValue::format() const {
    return with_unit(format_decimals(100.0 * amount_, short_decimals), "%");
}

std::optional<double> OperatorFrequencyRatioValue::from_text(std::string_view text) {
    const auto ratio = parse_decimal_number(trim_spaces(text));
    if (!ratio) {
        return std::nullopt;
    }
    // There is no range check: "100" goes to the last step, 64, and a negative number to the
    // first. "1.4" goes to 1.45, which is nearer than 1.33. A ratio of 1 is position 11 of 28 and
    // gives 11/27, which lies inside that step's share.
    return stepped_sync(nearest_step_position(operator_frequency_ratio_steps, *ratio),
                        operator_frequency_ratio_steps.size());
}

std::string OperatorFrequencyRatioValue::text_forms() {
    return R"(a frequency ratio, taken to the nearest step from 0.0625 to 64, e.g. "1", "1.5", "2")";
}

std::string OperatorFrequencyRatioValue::format() const { return format_decimals(get(), long_decimals); }

std::optional<double> OperatorFrequencyFreeValue::from_text(std::string_view text) {
    // "1.5" is entry 7 of 14 and gives 7/13, about 0.538. A number between two entries gets a
    // place between their sync values, so nothing snaps to a step.
    return interpolated_number_from_text(text, operator_frequency_free_steps);
}

std::string OperatorFrequencyFreeValue::text_forms() {
    return interpolated_number_forms("a frequency factor", operator_frequency_free_steps, "1.5");
}

std::string OperatorFrequencyFreeValue::format() const { return format_decimals(factor_, long_decimals); }

std::optional<double> OperatorFrequencyFineValue::from_text(std::string_view text) {
    // The factor 1 is entry 8 of 17 and sits at exactly 0.5; "1.005" is the next entry, at 9/16 =
    // 0.5625.
    return interpolated_number_from_text(text, operator_frequency_fine_steps);
}

std::string OperatorFrequencyFineValue::text_forms() {
    return interpolated_number_forms("a fine factor", operator_frequency_fine_steps, "1.005");
}

std::string OperatorFrequencyFineValue::format() const { return format_decimals(factor_, long_decimals); }

template <EnvelopeStage Stage>
std::optional<double> OperatorEnvelopeDurationValue<Stage>::from_text(std::string_view text) {
    const std::optional<double> seconds = typed_seconds(text);
    if (!seconds) {
        return std::nullopt;
    }
    // std::min and std::max would let NaN through in this order, so it gets the longest time here.
    if (std::isnan(*seconds)) {
        return maximum_typed_envelope_duration / 4.0;
    }
    // The sync value is the time divided by 4, so "250 ms" gives 0.0625. Times beyond the limits
    // are pulled to the nearest one, not refused.
    return std::max(std::min(*seconds, maximum_typed_envelope_duration), minimum_envelope_duration) / 4.0;
}

template <EnvelopeStage Stage>
std::string OperatorEnvelopeDurationValue<Stage>::text_forms() {
    return R"(a time in seconds from 0.004 to 4 (beyond: the nearest end), e.g. "0.25", "0.25 s", "250 ms")";
}

template <EnvelopeStage Stage>
std::string OperatorEnvelopeDurationValue<Stage>::format() const {
    // No unit is written, and a bare number reads as seconds. The shortest time, 0.004, shows as
    // "0.00"; typed back, that zero is raised to the minimum again.
    return format_decimals(seconds_, short_decimals);
}

template class OperatorEnvelopeDurationValue<EnvelopeStage::Attack>;
template class OperatorEnvelopeDurationValue<EnvelopeStage::Decay>;
template class OperatorEnvelopeDurationValue<EnvelopeStage::Release>;

template <EnvelopeStage Stage>
std::optional<double> OperatorEnvelopeVolumeValue<Stage>::from_text(std::string_view text) {
    // The scale is 1, so the number typed is itself the sync value. No unit is allowed: "50%" is
    // refused.
    return scaled_number_from_text(text, "", 1.0, long_decimals);
}

template <EnvelopeStage Stage>
std::string OperatorEnvelopeVolumeValue<Stage>::text_forms() {
    return R"(a level from 0 to 1, e.g. "1", "0.5")";
}

template <EnvelopeStage Stage>
std::string OperatorEnvelopeVolumeValue<Stage>::format() const {
    return format_decimals(level_, long_decimals);
}

// Envelope volumes are instantiated for attack and decay only; using this type's text functions
// for the release stage would fail to link.
template class OperatorEnvelopeVolumeValue<EnvelopeStage::Attack>;
template class OperatorEnvelopeVolumeValue<EnvelopeStage::Decay>;

std::optional<double> LfoBpmSyncValue::from_text(std::string_view text) {
    const std::string lower = ascii_lower(trim_spaces(text));
    if (lower == "on" || lower == "true") {
        // On is the low end and off the high one, against the usual reading of a switch, so the
        // two results must not be swapped.
        return 0.0;
    }
    if (lower == "off" || lower == "false") {
        return 1.0;
    }
    return std::nullopt;
}

std::string LfoBpmSyncValue::text_forms() { return R"("On" or "Off")"; }

std::string LfoBpmSyncValue::format() const { return on_ ? "On" : "Off"; }

std::optional<double> LfoFrequencyRatioValue::from_text(std::string_view text) {
    const auto number = parse_number_in_unit(text, "");
    if (!number) {
        return std::nullopt;
    }
    // Unlike the operator's ratio, a number outside the steps is refused: "20" gives nothing.
    const auto shown = within_shown_range(*number, lfo_frequency_ratio_steps.front(),
                                          lfo_frequency_ratio_steps.back(), long_decimals);
    if (!shown) {
        return std::nullopt;
    }
    // "3" is as far from 2 as from 4, and a tie goes to the larger step: 4 is position 6 of 9,
    // giving 6/8 = 0.75.
    return stepped_sync(nearest_step_position(lfo_frequency_ratio_steps, *shown), lfo_frequency_ratio_steps.size());
}

std::string LfoFrequencyRatioValue::text_forms() {
    return R"(a frequency ratio from 0.0625 to 16, taken to the nearest step, e.g. "1", "0.5", "2")";
}

std::string LfoFrequencyRatioValue::format() const { return format_decimals(get(), long_decimals); }

std::optional<double> LfoFrequencyFreeValue::from_text(std::string_view text) {
    return interpolated_number_from_text(text, lfo_frequency_free_steps);
}

std::string LfoFrequencyFreeValue::text_forms() {
    return interpolated_number_forms("a frequency factor", lfo_frequency_free_steps, "1.1");
}

std::string LfoFrequencyFreeValue::format() const { return format_decimals(factor_, long_decimals); }

std::optional<double> LfoModeValue::from_text(std::string_view text) {
    const std::string lower = ascii_lower(trim_spaces(text));
    // The sync values follow lfo_mode_steps, where Forever comes first, and not the order of the
    // enum, where Once does.
    if (lower == "once") {
        return 1.0;
    }
    if (lower == "loop" || lower == "forever") {
        return 0.0;
    }
    return std::nullopt;
}

std::string LfoModeValue::text_forms() { return R"("LOOP" or "ONCE" (also "forever"))"; }

std::string LfoModeValue::format() const { return mode_ == LfoMode::Once ? "ONCE" : "LOOP"; }

std::optional<double> LfoShapeValue::from_text(std::string_view text) {
    struct Word {
        std::string_view text;
        LfoShape shape;
    };
    // The names in full and as the display shortens them.
    static constexpr std::array<Word, 10> words{{
        {"triangle", LfoShape::Triangle},
        {"saw", LfoShape::Saw},
        {"reverse saw", LfoShape::ReverseSaw},
        {"square", LfoShape::Square},
        {"reverse square", LfoShape::ReverseSquare},
        {"tri", LfoShape::Triangle},
        {"rev saw", LfoShape::ReverseSaw},
        {"sqr", LfoShape::Square},
        {"rev sqr", LfoShape::ReverseSquare},
        {"rev square", LfoShape::ReverseSquare},
    }};
    const std::string lower = normalised_words(text);
    // The whole text must equal an entry, so "reverse" alone is refused.
    for (const Word& word : words) {
        if (lower == word.text) {
            // The value type supplies the sync value, so the order of the word table has no effect
            // on the result.
            return LfoShapeValue(word.shape).to_sync();
        }
    }
    return std::nullopt;
}

std::string LfoShapeValue::text_forms() {
    return R"(a shape, "TRIANGLE", "SAW", "REV SAW" (reverse saw), "SQUARE" or "REV SQR" (reverse square))";
}

std::string LfoShapeValue::format() const {
    // Without a default case, a compiler that warns about unhandled enum values can point out a
    // shape added without a name. The empty string at the end is reached only by a value outside
    // the enum's members.
    switch (shape_) {
    case LfoShape::Triangle: return "TRIANGLE";
    case LfoShape::Saw: return "SAW";
    case LfoShape::ReverseSaw: return "REV SAW";
    case LfoShape::Square: return "SQUARE";
    case LfoShape::ReverseSquare: return "REV SQR";
    }
    return "";
}

std::optional<double> LfoAmountValue::from_text(std::string_view text) {
    const auto number = parse_number_in_unit(text, "");
    if (!number) {
        return std::nullopt;
    }
    // The two entries of the table are the ends: "2.00004" is taken as 2 and "2.0001" is refused.
    const auto shown = within_shown_range(*number, lfo_amount_steps.front(), lfo_amount_steps.back(), long_decimals);
    return shown ? std::optional<double>(keeping_negative_zero(LfoAmountValue(*shown).to_sync(), *number))
                 : std::nullopt;
}

std::string LfoAmountValue::text_forms() { return R"(an amount from -2 to 2 (0 is off), e.g. "0.5", "-1")"; }

std::string LfoAmountValue::format() const { return format_decimals(amount_, long_decimals); }

std::optional<double> PercentValue::from_text(std::string_view text) {
    return scaled_number_from_text(text, "%", 100.0, short_decimals);
}

std::string PercentValue::text_forms() { return R"(a share in % from 0 to 100, e.g. "50", "50 %", "50%")"; }

std::string PercentValue::format() const { return with_unit(format_decimals(100.0 * share_, short_decimals), "%"); }

namespace {

// from_text uses a name's position in this table to index velocity_curve_steps, while format
// indexes the table with the enum value. The names must therefore follow both orders. The size
// comes from the steps, so a step added without a name would leave an empty one.
constexpr std::array<std::string_view, velocity_curve_steps.size()> velocity_curve_names{"Linear", "Steep", "Gentle"};

} // namespace

std::optional<double> VelocityCurveValue::from_text(std::string_view text) {
    const std::optional<std::size_t> position = typed_name_position(text, velocity_curve_names);
    return position ? std::optional<double>(VelocityCurveValue(velocity_curve_steps[*position]).to_sync())
                    : std::nullopt;
}

std::string VelocityCurveValue::text_forms() { return R"(a curve, "Linear", "Steep" or "Gentle")"; }

std::string VelocityCurveValue::format() const {
    return std::string(velocity_curve_names[static_cast<std::size_t>(curve_)]);
}

std::optional<double> KeyValue::from_text(std::string_view text) {
    const auto key = parse_note_name(text);
    // The parser returns keys 0-127 only, so the cast to an unsigned type cannot wrap. "C4" and
    // "60" give the same sync value.
    return key ? std::optional<double>(KeyValue(static_cast<std::size_t>(*key)).to_sync()) : std::nullopt;
}

std::string KeyValue::text_forms() { return R"(a key by note name or MIDI number, e.g. "C4", "F#2", "60")"; }

std::string KeyValue::format() const { return note_name(static_cast<int>(key_)); }

std::optional<double> KeyLevelScalingValue::from_text(std::string_view text) {
    // The first try takes "-6 dB/oct" and also the bare "-6"; only a text with the plain unit "dB"
    // needs the second.
    auto number = parse_number_in_unit(text, "dB/oct");
    if (!number) {
        number = parse_number_in_unit(text, "dB");
    }
    if (!number) {
        return std::nullopt;
    }
    const auto shown = within_shown_range(*number, -maximum_level_scaling, maximum_level_scaling, short_decimals);
    // The clamp absorbs a rounding error at the ends. The step for a typed minus zero comes after
    // it and moves the value toward 0, so the result stays inside 0-1.
    return shown ? std::optional<double>(keeping_negative_zero(clamp_sync(KeyLevelScalingValue(*shown).to_sync()), *number))
                 : std::nullopt;
}

std::string KeyLevelScalingValue::text_forms() {
    return R"(a level change in dB per octave from -24 to 24, e.g. "-6", "-6 dB/oct", "3 dB")";
}

std::string KeyLevelScalingValue::format() const {
    return with_unit(format_decimals(db_per_octave_, short_decimals), " dB/oct");
}

template <EnvelopeStage Stage>
std::optional<double> StageRangeValue<Stage>::from_text(std::string_view text) {
    std::string lower = ascii_lower(trim_spaces(text));
    // The "x" is optional, so "10" and "X10" mean the same. Nothing trims after it: "x 10" is
    // refused.
    if (lower.starts_with("x")) {
        lower.erase(0, 1);
    }
    const auto factor = parse_unsigned_integer(lower);
    // The factor is part of the loop condition, so a text without a number skips the loop and
    // gives nothing.
    for (std::size_t i = 0; factor && i < stage_range_steps.size(); ++i) {
        // The match is exact, with no nearest step: a factor that is not in the table is refused.
        // Small whole numbers have exact doubles, so comparing with == is reliable.
        if (static_cast<double>(*factor) == stage_range_steps[i]) {
            return StageRangeValue(i).to_sync();
        }
    }
    return std::nullopt;
}

template <EnvelopeStage Stage>
std::string StageRangeValue<Stage>::text_forms() {
    return R"(a time range, "x1" (up to 4 s) or "x10" (up to 40 s))";
}

template <EnvelopeStage Stage>
std::string StageRangeValue<Stage>::format() const {
    // The shortest form writes 10.0 as "10", which keeps the text a whole number that from_text
    // can parse.
    return "x" + format_shortest(get());
}

template class StageRangeValue<EnvelopeStage::Attack>;
template class StageRangeValue<EnvelopeStage::Decay>;
template class StageRangeValue<EnvelopeStage::Release>;

std::optional<double> BendRangeValue::from_text(std::string_view text) {
    const auto parsed = parse_number_and_unit(text);
    // A missing parse makes this false, so parsed is not read below without a value.
    const bool in_semitones = parsed && (parsed->unit.empty() || parsed->unit == "st" || parsed->unit == "semitones" ||
                                         parsed->unit == "semitone");
    if (!in_semitones || std::isnan(parsed->number)) {
        return std::nullopt;
    }
    // With no decimals the margin is half a semitone, so "24.4" is taken as the top, 24. Fractions
    // inside the range go to the nearest step afterwards.
    const auto shown = within_shown_range(parsed->number, bend_range_steps.front(), bend_range_steps.back(), 0);
    if (!shown) {
        return std::nullopt;
    }
    return stepped_sync(nearest_step_position(bend_range_steps, *shown), bend_range_steps.size());
}

std::string BendRangeValue::text_forms() {
    return R"(whole semitones from 0 to 24, e.g. "2", "12 st", "7 semitones")";
}

std::string BendRangeValue::format() const { return format_shortest(get()) + " st"; }

namespace {

// As with the curve names, the position here indexes modulation_source_steps in from_text and the
// enum value indexes this table in format. A new source needs its name at the same place in both
// orders.
constexpr std::array<std::string_view, modulation_source_steps.size()> modulation_source_names{
    "Off",        "Velocity",   "Key",        "Mod wheel",        "Breath",       "Foot",
    "Expression", "Brightness", "Channel pressure", "Key pressure", "Pitch bend", "Random"};

} // namespace

std::optional<double> ModulationSourceValue::from_text(std::string_view text) {
    // The displayed names are tried first, then the other names, then controller numbers; the
    // first match returns.
    if (const std::optional<std::size_t> position = typed_name_position(text, modulation_source_names)) {
        return ModulationSourceValue(modulation_source_steps[*position]).to_sync();
    }
    const std::string words = normalised_words(text);
    // The names players and MIDI monitors also give them.
    static constexpr std::array<std::pair<std::string_view, ModulationSource>, 9> other_names{{
        {"modwheel", ModulationSource::ModWheel},
        {"aftertouch", ModulationSource::ChannelPressure},
        {"channel aftertouch", ModulationSource::ChannelPressure},
        {"poly pressure", ModulationSource::KeyPressure},
        {"poly aftertouch", ModulationSource::KeyPressure},
        {"polyphonic aftertouch", ModulationSource::KeyPressure},
        {"polyphonic key pressure", ModulationSource::KeyPressure},
        {"bend", ModulationSource::PitchBend},
        {"pitch wheel", ModulationSource::PitchBend},
    }};
    for (const auto& [name, source] : other_names) {
        if (words == name) {
            return ModulationSourceValue(source).to_sync();
        }
    }
    // A controller by its number, as a MIDI monitor shows it: "CC 1", "cc74".
    static constexpr std::array<std::pair<std::uint64_t, ModulationSource>, 5> controllers{{
        {1, ModulationSource::ModWheel},
        {2, ModulationSource::Breath},
        {4, ModulationSource::Foot},
        {11, ModulationSource::Expression},
        {74, ModulationSource::Brightness},
    }};
    if (!words.starts_with("cc")) {
        return std::nullopt;
    }
    // Dropping the two letters and then trimming lets "CC 74" and "cc74" both read as 74.
    const auto number = parse_unsigned_integer(trim_spaces(std::string_view(words).substr(2)));
    for (const auto& [controller, source] : controllers) {
        // An empty optional equals no number, so "cc" alone or "cc x" matches nothing and is
        // refused, as is a controller that is not listed.
        if (number == controller) {
            return ModulationSourceValue(source).to_sync();
        }
    }
    return std::nullopt;
}

std::string ModulationSourceValue::text_forms() {
    std::string forms = "a source, ";
    // The list comes from the names table, so a source added there appears in the help. The other
    // names and controller numbers in the closing text are written by hand and need their own
    // update.
    for (std::size_t i = 0; i < modulation_source_names.size(); ++i) {
        forms += (i == 0 ? "" : (i + 1 == modulation_source_names.size() ? " or " : ", "));
        forms += quoted(modulation_source_names[i]);
    }
    return forms + R"( (the controllers also as "CC 1", "CC 2", "CC 4", "CC 11", "CC 74"; the pressures also as )"
                   R"("aftertouch", "poly aftertouch"))";
}

std::string ModulationSourceValue::format() const {
    return std::string(modulation_source_names[static_cast<std::size_t>(source_)]);
}

std::optional<double> ModulationAmountValue::from_text(std::string_view text) {
    const auto percent = parse_number_in_unit(text, "%");
    if (!percent) {
        return std::nullopt;
    }
    // Checked in percent, as shown, before the division by 100: "-100.004" is taken as -100 and
    // "-50 %" becomes an amount of -0.5.
    const auto shown = within_shown_range(*percent, -100.0, 100.0, short_decimals);
    return shown ? std::optional<double>(keeping_negative_zero(
                       std::clamp(ModulationAmountValue(*shown / 100.0).to_sync(), 0.0, 1.0), *percent))
                 : std::nullopt;
}

std::string ModulationAmountValue::text_forms() {
    return R"(an amount in % from -100 to 100 (0 is off), e.g. "25", "-50 %", "100%")";
}

std::string ModulationAmountValue::format() const {
    return with_unit(format_decimals(100.0 * amount_, short_decimals), "%");
}

std::optional<double> LfoPolarityValue::from_text(std::string_view text) {
    const std::string words = normalised_words(text);
    if (words == "bipolar" || words == "both ways") {
        return 1.0;
    }
    // normalised_words joins at spaces only and keeps the hyphen, so the spellings with and
    // without it are listed separately.
    if (words == "one-way" || words == "one way" || words == "unipolar") {
        return 0.0;
    }
    return std::nullopt;
}

std::string LfoPolarityValue::text_forms() { return R"("ONE-WAY" or "BIPOLAR")"; }

std::string LfoPolarityValue::format() const { return polarity_ == LfoPolarity::Bipolar ? "BIPOLAR" : "ONE-WAY"; }

std::optional<double> LfoDelayValue::from_text(std::string_view text) {
    const std::optional<double> seconds = typed_seconds(text);
    // NaN is refused here, although an envelope duration accepts it.
    if (!seconds || std::isnan(*seconds)) {
        return std::nullopt;
    }
    // A delay past the end is refused instead of shortened, apart from the margin of 0.005 s. The
    // check is in seconds, so it treats "500 ms" and "0.5" alike.
    const auto shown = within_shown_range(*seconds, 0.0, maximum_lfo_delay, short_decimals);
    return shown ? std::optional<double>(std::clamp(*shown / maximum_lfo_delay, 0.0, 1.0)) : std::nullopt;
}

std::string LfoDelayValue::text_forms() {
    return R"(a time in seconds from 0 to 10, e.g. "0.5", "0.5 s", "500 ms")";
}

std::string LfoDelayValue::format() const { return with_unit(format_decimals(seconds_, short_decimals), " s"); }

} // namespace quenmira
