#include "parameters/lfo_target.hpp"

namespace quenmira {

namespace {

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
    std::string text(prefix);
    text += std::to_string(index + 1);
    text += ' ';
    text += word;
    return text;
}

} // namespace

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
