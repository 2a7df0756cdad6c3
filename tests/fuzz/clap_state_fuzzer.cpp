// Feeds arbitrary bytes to the CLAP state reader through a stream that moves a
// few bytes per read (the first input byte says how many) and checks what a load
// must guarantee: the stream is read whole; a state that does not load leaves
// bank and program as they were; one that loads saves again to a state that
// reads back the same.
#include "clap/clap_state.hpp"
#include "bank_fingerprint.hpp"
#include "preset_bank/sync_state.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    std::size_t piece;
};

std::int64_t read_piece(const clap_istream* stream, void* buffer, std::uint64_t size) {
    auto* source = static_cast<Source*>(stream->ctx);
    const std::size_t given = std::min<std::uint64_t>({size, source->piece, source->size - source->at});
    std::memcpy(buffer, source->data + source->at, given);
    source->at += given;
    return static_cast<std::int64_t>(given);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenmira;
    static const std::shared_ptr<SyncState> state = create_sync_state();
    check(state != nullptr);
    if (size == 0)
        return 0;
    Source source{data + 1, size - 1, 0, std::size_t{data[0]} + 1};
    const clap_istream stream{&source, read_piece};

    std::string error;
    const std::optional<std::vector<char>> bytes = clap::read_stream(stream, error);
    check(bytes.has_value());
    check(bytes->size() == source.size && std::memcmp(bytes->data(), source.data, source.size) == 0);

    const clap::StateRead read = clap::read_state_text({bytes->data(), bytes->size()});
    if (!read.error.empty())
        return 0;
    check(read.program < PresetBank::preset_count);
    const std::uint64_t before = fuzz::fingerprint(*state);
    if (!state->set_bank_chunk(read.bank_chunk, error)) {
        check(fuzz::fingerprint(*state) == before);
        return 0;
    }
    state->set_program(read.program);
    const std::vector<char> bank = state->get_chunk(false);
    const std::string again = clap::state_text(state->program(), {bank.data(), bank.size()});
    const clap::StateRead reread = clap::read_state_text(again);
    check(reread.error.empty() && reread.program == read.program);
    check(reread.bank_chunk == std::string_view(bank.data(), bank.size()));
    return 0;
}
