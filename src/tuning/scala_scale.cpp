/*
 * Reads the text of a scale into frequency ratios and extends them to any degree by repeating the
 * period. The reader takes the description, then the number of pitches, then exactly that many
 * pitch lines, and returns a message at the first one that does not fit. Each pitch is converted
 * from cents or a fraction on reading, so later lookups need only the stored ratios.
 */
#include "tuning/scala_scale.hpp"

#include "tuning/tuning_text.hpp"

#include <cmath>

namespace quenmira {

namespace {

using tuning_text::at_line;
using tuning_text::quoted;

ScalaScaleRead refused(std::string error) { return {std::nullopt, "scale: " + std::move(error)}; }


// A pitch token as a frequency ratio, or the reason it is none.
std::optional<double> pitch_ratio(std::string_view token, std::string& reason) {
    // The dot alone decides the kind: "1200.0" is cents and gives 2^(1200 / 1200) = 2, while "2"
    // is the ratio 2/1.
    if (token.find('.') != std::string_view::npos) {
        const std::optional<double> cents = tuning_text::decimal_number(token);
        // Text that does not read becomes 0 and fails the same test as cents too extreme for a
        // double. For example, 1228800.0 cents would be 2^1024, which overflows to infinity.
        const double ratio = cents ? std::exp2(*cents / 1200.0) : 0.0;
        if (ratio > 0.0 && std::isfinite(ratio))
            return ratio;
        reason = quoted(token) + (cents ? " cents is beyond any pitch" : " is not a number of cents");
        return std::nullopt;
    }
    const std::size_t slash = token.find('/');
    // Without a slash, find returns npos and substr takes the whole token, so "3" reads as 3/1.
    const std::optional<std::int64_t> p = tuning_text::whole_number(token.substr(0, slash));
    const std::optional<std::int64_t> q =
        slash == std::string_view::npos ? std::int64_t{1} : tuning_text::whole_number(token.substr(slash + 1));
    if (!p || !q) {
        reason = quoted(token) + " is no pitch: cents have a '.', ratios are whole numbers p/q or p";
        return std::nullopt;
    }
    if (*p <= 0 || *q <= 0) {
        reason = quoted(token) + " is a zero or negative ratio";
        return std::nullopt;
    }
    return static_cast<double>(*p) / static_cast<double>(*q);
}

} // namespace

double ScalaScale::ratio(std::int64_t degree) const {
    // Needs at least one ratio, since their number is the divisor; read_scala_scale refuses a
    // count of 0.
    const auto [q, m] = tuning_text::floor_divide(degree, static_cast<std::int64_t>(ratios.size()));
    // Degree 0 is not stored, so degree m sits at index m − 1. With 12 ratios and period 2, degree
    // −1 gives q = −1 and m = 11, hence ratios[10] / 2.
    const double within = m == 0 ? 1.0 : ratios[static_cast<std::size_t>(m - 1)];
    // Within the first period the stored ratio is returned without rounding. Far degrees can reach
    // infinity or 0, which map_keys and set_frequency handle.
    return q == 0 ? within : std::pow(period(), static_cast<double>(q)) * within;
}

ScalaScaleRead read_scala_scale(std::string_view text) {
    if (text.size() > tuning_text::max_file_bytes)
        return refused("the file is over 1 MB (" + std::to_string(text.size()) + " bytes)");
    tuning_text::Lines lines(text);
    const std::optional<std::string_view> description = lines.next();
    if (!description)
        return refused("the file ends before its description line");
    const std::optional<std::string_view> count_line = lines.next();
    if (!count_line)
        return refused("the file ends before the number of pitches (line " + std::to_string(lines.line_number()) +
                       ")");
    const std::string_view count_token = tuning_text::first_token(*count_line);
    const std::optional<std::int64_t> count = tuning_text::whole_number(count_token);
    const std::string count_at = at_line(lines.line_number());
    if (!count)
        return refused(count_at + "the number of pitches " + quoted(count_token) + " is not a whole number");
    if (*count <= 0)
        return refused(count_at + "the number of pitches is " + std::to_string(*count) +
                       "; a scale needs at least one, its period");
    if (*count > static_cast<std::int64_t>(ScalaScale::max_degrees))
        return refused(count_at + std::to_string(*count) + " pitches are more than the 1024 read");

    ScalaScale scale;
    std::string trimmed(*description);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.pop_back();
    scale.description = tuning_text::display_text(trimmed);
    // The count is known to be 1-1024 by now, so the file cannot ask for a large allocation.
    scale.ratios.reserve(static_cast<std::size_t>(*count));
    // Counting starts at 1, so degree − 1 is the number of pitches already read when the text runs
    // out. Lines after the last counted pitch are not looked at.
    for (std::int64_t degree = 1; degree <= *count; ++degree) {
        const std::optional<std::string_view> line = lines.next();
        if (!line)
            return refused("the file ends after " + std::to_string(degree - 1) + " of its " +
                           std::to_string(*count) + " pitches (line " + std::to_string(lines.line_number()) + ")");
        const std::string_view token = tuning_text::first_token(*line);
        std::string reason;
        const std::optional<double> ratio = pitch_ratio(token, reason);
        // An empty token also fails in pitch_ratio, but gets a clearer message than its reason
        // would give.
        if (!ratio)
            return refused(at_line(lines.line_number()) + (token.empty() ? "an empty pitch line" : reason));
        scale.ratios.push_back(*ratio);
    }
    return {std::move(scale), {}};
}

} // namespace quenmira
