#pragma once
// The program (.fxp) and bank (.fxb) files that VST 2.4 hosts exchange: big-endian
// records holding either parameter values ('FxCk', 'FxBk') or the plug-in's opaque
// chunk ('FPCh', 'FBCh').
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quenmira::render {

struct ProgramFile {
    bool chunk_form = false;
    std::int32_t fx_id = 0;
    std::int32_t fx_version = 0;
    std::int32_t num_params = 0;
    std::string name;                // at most 27 bytes are stored
    std::vector<float> parameters;   // parameter form: num_params values
    std::vector<std::uint8_t> chunk; // chunk form
};

struct BankFile {
    bool chunk_form = false;
    std::int32_t version = 2;
    std::int32_t fx_id = 0;
    std::int32_t fx_version = 0;
    std::int32_t num_programs = 0;
    std::int32_t current_program = 0;  // stored from version 2 on
    std::vector<ProgramFile> programs; // parameter form: num_programs records
    std::vector<std::uint8_t> chunk;   // chunk form
};

// True when the bytes start like a program or bank file ('CcnK'); anything else is
// taken as a raw chunk in the plug-in's own format.
bool is_fx_file(std::span<const std::uint8_t> bytes);
bool is_bank_file(std::span<const std::uint8_t> bytes);

// Both throw RenderError for a truncated or malformed file.
ProgramFile decode_program_file(std::span<const std::uint8_t> bytes);
BankFile decode_bank_file(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encode_program_file(const ProgramFile& program);
std::vector<std::uint8_t> encode_bank_file(const BankFile& bank);

std::string fx_id_text(std::int32_t id); // four characters when printable, else hexadecimal

} // namespace quenmira::render
