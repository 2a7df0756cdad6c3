#pragma once
// A Scala scale (.scl): a description and N pitches, degree N being the period
// by which the pattern repeats. Degree 0 is the unison.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmira {

struct ScalaScale {
    static constexpr std::size_t max_degrees = 1024;

    std::string description; // valid UTF-8
    std::vector<double> ratios; // degrees 1 ... N as frequency ratios, all above 0

    std::size_t size() const { return ratios.size(); }
    double period() const { return ratios.back(); }
    // Degree d = q·N + m (0 ≤ m < N): period^q × ratio of m, for any integer d.
    double ratio(std::int64_t degree) const;
};

struct ScalaScaleRead {
    std::optional<ScalaScale> scale;
    std::string error; // one line, naming the line that does not read
};

// Reads the text of a .scl file. Refused: a text over 1 MB, no pitch count, a
// count of 0 or above 1024, a pitch that is no number of cents or no positive
// ratio, fewer pitch lines than counted.
ScalaScaleRead read_scala_scale(std::string_view text);

} // namespace quenmira
