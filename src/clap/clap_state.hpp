#pragma once
// The CLAP state: one line naming the format, its version and the current
// program, then the bank chunk text exactly as VST 2.4 saves it (which carries the
// instance settings). Read and written through the host's streams, which may
// move any number of bytes per call.
#include "clap/clap_abi.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmira::clap {

inline constexpr std::string_view state_magic = "QuenmiraClapState";
inline constexpr int state_version = 1;
// More than any bank saves; a stream longer than this is not ours.
inline constexpr std::size_t max_state_bytes = std::size_t{64} << 20;

std::string state_text(std::size_t program, std::string_view bank_chunk);

struct StateRead {
    std::size_t program = 0;
    std::string_view bank_chunk; // into the text read
    std::string error;           // empty when the first line reads
};
StateRead read_state_text(std::string_view text);

// Every byte to the stream; false on an error or a stream that takes nothing.
bool write_stream(const clap_ostream& stream, std::string_view bytes);
// The whole stream up to its end; nullopt (with `error`) on an error or beyond
// max_state_bytes.
std::optional<std::vector<char>> read_stream(const clap_istream& stream, std::string& error);

} // namespace quenmira::clap
