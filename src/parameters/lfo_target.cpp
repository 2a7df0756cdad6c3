/*
 * Translates LFO targets between three forms: the typed value, its display text and its position
 * in lfo_target_list. Display text is assembled from the target's kind, index and parameter, while
 * typed text is matched by reducing both it and each list entry to the same canonical words. Both
 * position searches are linear and return the first match.
 */
#include "parameters/lfo_target.hpp"

#include "parameters/parameter_text.hpp"

#include <algorithm>
#include <utility>

namespace quenmira {

namespace {

// These words must agree with the texts in lfo_target_list, which are written out separately
// there.
std::string_view operator_parameter_word(OperatorParameter parameter) {
    switch (parameter) {
    case OperatorParameter::Volume: return "vol";
    case OperatorParameter::Panning: return "pan";
    case OperatorParameter::Additive: return "additive";
    case OperatorParameter::ModulationIndex: return "mod index";
    case OperatorParameter::Feedback: return "feedback";
    case OperatorParameter::FrequencyRatio: return "freq ratio";
    case OperatorParameter::FrequencyFree: return "freq free";
    case OperatorParameter::FrequencyFine: return "freq fine";
    }
    return "";
}

std::string_view lfo_parameter_word(LfoParameter parameter) {
    switch (parameter) {
    case LfoParameter::Shape: return "shape";
    case LfoParameter::FrequencyRatio: return "freq ratio";
    case LfoParameter::FrequencyFree: return "freq free";
    case LfoParameter::Amount: return "amount";
    }
    return "";
}

std::string numbered(std::string_view prefix, std::size_t index, std::string_view word) {
    // Indices are zero-based but shown from one: index 1 with "Op. " and "freq ratio" gives "Op. 2
    // freq ratio".
    std::string text(prefix);
    text += std::to_string(index + 1);
    text += ' ';
    text += word;
    return text;
}

// The words of a target's name with the spellings that mean the same made one.
std::string target_words(std::string_view text) {
    std::string dotless;
    for (const char c : text) {
        if (c != '.') {
            dotless += c;
        }
    }
    // The outer spaces let the first and last words match the space-delimited spellings below,
    // which replace whole words only.
    std::string words = " " + normalised_words(dotless) + " ";
    for (const auto& [spelling, word] :
         {std::pair<std::string_view, std::string_view>{" volume ", " vol "}, {" operator ", " op "}}) {
        // Searching again from the start catches neighbours that share a space, as in " volume
        // volume ". The loop ends because no replacement contains its own spelling.
        for (auto at = words.find(spelling); at != std::string::npos; at = words.find(spelling)) {
            words.replace(at, spelling.size(), word);
        }
    }
    return words;
}

} // namespace

std::optional<std::size_t> lfo_target_position_from_text(std::string_view text, std::size_t count) {
    const std::string words = target_words(text);
    // The count hides later targets: "LFO 1 amount" is at position 36, so it is found with a count
    // of 37 but not with 33.
    for (std::size_t position = 0; position < count && position < lfo_target_list.size(); ++position) {
        if (target_words(lfo_target_list[position].text) == words) {
            return position;
        }
    }
    return std::nullopt;
}

std::string lfo_target_text_forms(std::size_t count) {
    // The count must be at least 1, as the last entry offered is at count - 1; a count of 33 ends
    // at "Op. 4 freq fine".
    const std::string_view last = lfo_target_list[std::min(count, lfo_target_list.size()) - 1].text;
    return "a target as the list shows it, from \"Master volume\" to \"" + std::string(last) +
           "\", e.g. \"Op. 2 freq ratio\"";
}

std::string lfo_target_text(LfoTargetParameter target) {
    switch (target.kind()) {
    case LfoTargetParameter::Kind::Master:
        return target.master_parameter() == MasterParameter::Volume ? "Master volume" : "Master frequency";
    case LfoTargetParameter::Kind::Operator:
        return numbered("Op. ", target.index(), operator_parameter_word(target.operator_parameter()));
    case LfoTargetParameter::Kind::Lfo:
        return numbered("LFO ", target.index(), lfo_parameter_word(target.lfo_parameter()));
    }
    return "";
}

std::optional<std::size_t> lfo_target_position(LfoTargetParameter target) {
    for (std::size_t position = 0; position < lfo_target_list.size(); ++position) {
        if (lfo_target_list[position].target == target) {
            return position;
        }
    }
    return std::nullopt;
}

} // namespace quenmira
