#pragma once
// Which generator a plug-in instance uses: the widest kind the processor supports,
// unless the environment variable QUENMIRA_GENERATOR (avx512, avx or fallback)
// names another kind it supports. Decided once per process, with a line for the log.
#include "engine/audio_gen.hpp"
#include "engine/processor_support.hpp"

#include <string>

namespace quenmira {

inline constexpr const char* generator_variable = "QUENMIRA_GENERATOR";

struct AudioGenSelection {
    AudioGenKind kind;
    std::string log_line; // which kind, and why
};

// `requested` is the variable's value, or null when it is not set.
AudioGenSelection select_audio_gen(const char* requested, ProcessorSupport support);

// select_audio_gen from this process's environment and processor, taken once.
const AudioGenSelection& process_audio_gen_selection();

} // namespace quenmira
