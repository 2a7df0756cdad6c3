/*
 * Turns the environment setting and the processor's support into one generator kind and the log
 * line that explains it. The widest supported kind is worked out first and is the answer whenever
 * the setting is absent, empty, unknown or names a kind the processor cannot run, so a choice
 * always comes out.
 */
#include "engine/audio_gen_selection.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace quenmira {

namespace {

// Only the input is lowered, so the names in the table must stay lower case: "AVX" matches "avx".
// The size test comes first, which keeps std::equal within the known name.
std::optional<AudioGenKind> kind_named(std::string_view name) {
    const std::pair<std::string_view, AudioGenKind> names[] = {
        {"avx512", AudioGenKind::Avx512}, {"avx", AudioGenKind::Avx}, {"fallback", AudioGenKind::Fallback}};
    for (const auto& [known, kind] : names) {
        if (name.size() == known.size() && std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
                // std::tolower is undefined for negative values, which a plain char can hold;
                // hence the cast.
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return kind;
        }
    }
    return std::nullopt;
}

// The value as it may appear in the log: printable characters only, and not too many.
std::string loggable(std::string_view value) {
    constexpr std::size_t longest = 32;
    std::string shown;
    for (const char c : value.substr(0, longest)) {
        shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    // A value of 40 characters shows as its first 32 and "...".
    return value.size() > longest ? shown + "..." : shown;
}

} // namespace

AudioGenSelection select_audio_gen(const char* requested, ProcessorSupport support) {
    const AudioGenKind detected = widest_supported(support);
    const std::string detected_line = std::string("generator ") + audio_gen_name(detected) + " (detected)";
    if (requested == nullptr || *requested == '\0') {
        return {detected, detected_line};
    }
    const std::string setting = std::string(generator_variable) + "=" + loggable(requested);
    const std::optional<AudioGenKind> kind = kind_named(requested);
    if (!kind) {
        return {detected, setting + " is not one of avx512, avx, fallback; " + detected_line};
    }
    if (!supports(support, *kind)) {
        return {detected, setting + " asks for " + audio_gen_name(*kind) + ", which this processor cannot run; " +
                              detected_line};
    }
    return {*kind, std::string("generator ") + audio_gen_name(*kind) + " (" + setting + ")"};
}

const AudioGenSelection& process_audio_gen_selection() {
    // Initialised once, even when several threads ask first; later changes to the variable have no
    // effect.
    static const AudioGenSelection selection = select_audio_gen(std::getenv(generator_variable), processor_support());
    return selection;
}

} // namespace quenmira
