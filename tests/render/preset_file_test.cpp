// The .fxp and .fxb records: the bytes other hosts expect, and faithful reading back.
#include "preset_file.hpp"
#include "render_error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

namespace quenmira::render {
namespace {

// Reads four bytes with the most significant first, the byte order of these files on any host.
// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit in
// an int. The offset is not checked, so callers need at least offset + 4 bytes.
std::uint32_t be32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
}

// Takes four bytes as text, with the same unchecked offset as be32.
std::string fourcc(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

// The fixed part is 60 bytes: seven 4-byte fields, a 28-byte name from offset 28 and the chunk
// length at 56. The size field at offset 4 leaves out the magic and itself, so it holds 65 - 8 =
// 57. Checking the bytes directly matters because an encoder and decoder sharing the same mistake
// would still round-trip.
TEST(PresetFile, ChunkProgramHasTheStandardLayout) {
    ProgramFile program;
    program.chunk_form = true;
    program.fx_id = 0x55B6E16F;
    program.fx_version = 51;
    program.num_params = 87;
    program.name = "Bell";
    program.chunk = {'a', 'b', 'c', 'd', 'e'};
    const auto bytes = encode_program_file(program);
    ASSERT_EQ(bytes.size(), 60u + 5u);
    EXPECT_EQ(fourcc(bytes, 0), "CcnK");
    EXPECT_EQ(be32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(fourcc(bytes, 8), "FPCh");
    EXPECT_EQ(be32(bytes, 12), 1u);
    EXPECT_EQ(be32(bytes, 16), 0x55B6E16Fu);
    EXPECT_EQ(be32(bytes, 20), 51u);
    EXPECT_EQ(be32(bytes, 24), 87u);
    // Reads up to the first zero, so it also shows that the name is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[28])), "Bell");
    EXPECT_EQ(be32(bytes, 56), 5u);
    EXPECT_EQ(fourcc(bytes, 60), "abcd");

    const ProgramFile back = decode_program_file(bytes);
    EXPECT_TRUE(back.chunk_form);
    EXPECT_EQ(back.fx_id, program.fx_id);
    EXPECT_EQ(back.fx_version, 51);
    EXPECT_EQ(back.name, "Bell");
    EXPECT_EQ(back.chunk, program.chunk);
}

// Without a chunk there is no length field, so the floats start at 56 and the second one, 0.25, is
// at 60. The count at offset 24 comes from the parameter list, as num_params is left unset here.
TEST(PresetFile, ParameterProgramStoresBigEndianFloats) {
    ProgramFile program;
    program.fx_id = 0x616D7379;
    program.name = std::string(40, 'x'); // longer than the field: cut to 27 bytes and a zero
    program.parameters = {0.0f, 0.25f, 1.0f};
    const auto bytes = encode_program_file(program);
    ASSERT_EQ(bytes.size(), 56u + 12u);
    EXPECT_EQ(fourcc(bytes, 8), "FxCk");
    EXPECT_EQ(be32(bytes, 24), 3u);
    // Offset 55 is the last byte of the name field, 28 + 27, and stays zero even for a name that
    // is too long.
    EXPECT_EQ(bytes[55], 0);
    EXPECT_EQ(be32(bytes, 60), std::bit_cast<std::uint32_t>(0.25f));

    const ProgramFile back = decode_program_file(bytes);
    EXPECT_FALSE(back.chunk_form);
    EXPECT_EQ(back.name, std::string(27, 'x'));
    EXPECT_EQ(back.parameters, program.parameters);
}

// Both bank forms share a 156-byte header. The chunk form follows it with a length and the chunk,
// the parameter form with whole program records, each having its own magic and header: 56 + 2 * 4
// = 64 bytes apiece, 348 in all.
TEST(PresetFile, BanksInBothFormsRoundTrip) {
    BankFile chunk_bank;
    chunk_bank.chunk_form = true;
    chunk_bank.fx_id = 42;
    chunk_bank.num_programs = 128;
    chunk_bank.current_program = 7;
    chunk_bank.chunk = std::vector<std::uint8_t>(1000, 0xAB);
    const auto chunk_bytes = encode_bank_file(chunk_bank);
    EXPECT_EQ(fourcc(chunk_bytes, 8), "FBCh");
    EXPECT_EQ(be32(chunk_bytes, 12), 2u);
    EXPECT_EQ(be32(chunk_bytes, 24), 128u);
    EXPECT_EQ(be32(chunk_bytes, 28), 7u);
    EXPECT_EQ(be32(chunk_bytes, 156), 1000u);
    EXPECT_EQ(chunk_bytes.size(), 160u + 1000u);
    const BankFile chunk_back = decode_bank_file(chunk_bytes);
    EXPECT_EQ(chunk_back.current_program, 7);
    EXPECT_EQ(chunk_back.chunk, chunk_bank.chunk);

    BankFile parameter_bank;
    parameter_bank.fx_id = 42;
    for (int p = 0; p < 3; ++p) {
        ProgramFile program;
        program.fx_id = 42;
        program.name = "P" + std::to_string(p);
        program.parameters = {0.1f * p, 0.5f};
        parameter_bank.programs.push_back(program);
    }
    const auto parameter_bytes = encode_bank_file(parameter_bank);
    EXPECT_EQ(fourcc(parameter_bytes, 8), "FxBk");
    EXPECT_EQ(fourcc(parameter_bytes, 156), "CcnK");
    EXPECT_EQ(parameter_bytes.size(), 156u + 3 * (56u + 8u));
    const BankFile parameter_back = decode_bank_file(parameter_bytes);
    ASSERT_EQ(parameter_back.programs.size(), 3u);
    EXPECT_EQ(parameter_back.programs[2].name, "P2");
    EXPECT_EQ(parameter_back.programs[2].parameters, parameter_bank.programs[2].parameters);
}

TEST(PresetFile, VersionOneBanksHaveNoCurrentProgram) {
    BankFile bank;
    bank.chunk_form = true;
    bank.current_program = 5;
    bank.chunk = {1};
    auto bytes = encode_bank_file(bank);
    // Offset 15 is the low byte of the big-endian version at 12. The stored 5 remains in the
    // bytes, so the decoder must go by the version to return 0.
    bytes[15] = 1; // version 1: the field is reserved space
    EXPECT_EQ(decode_bank_file(bytes).current_program, 0);
}

// Every shorter prefix must throw, including the empty one and, for the bank, a cut exactly
// between its two programs, where what remains is well formed but one program short.
TEST(PresetFile, DamagedFilesAreRefused) {
    ProgramFile program;
    program.chunk_form = true;
    program.chunk = std::vector<std::uint8_t>(100, 1);
    const auto bytes = encode_program_file(program);
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(decode_program_file({bytes.data(), size}), RenderError) << size;

    BankFile bank;
    bank.programs.resize(2);
    const auto bank_bytes = encode_bank_file(bank);
    for (std::size_t size = 0; size < bank_bytes.size(); ++size)
        EXPECT_THROW(decode_bank_file({bank_bytes.data(), size}), RenderError) << size;

    // Both files are complete here and are refused only for being of the other kind.
    EXPECT_THROW(decode_program_file(bank_bytes), RenderError);
    EXPECT_THROW(decode_bank_file(bytes), RenderError);
    EXPECT_TRUE(is_bank_file(bank_bytes));
    EXPECT_FALSE(is_bank_file(bytes));
    // Three bytes are fewer than the magic itself, so the check must answer false without reading
    // past them.
    EXPECT_FALSE(is_fx_file(std::vector<std::uint8_t>{'\n', '\n', '|'}));
}

// The bytes 61 6D 73 79 are all printable and are shown as quoted text. 0xB6 and 0xE1 lie outside
// ASCII, so the second id is shown in hexadecimal as a whole.
TEST(PresetFile, FxIdTextIsReadable) {
    EXPECT_EQ(fx_id_text(0x616D7379), "'amsy'");
    EXPECT_EQ(fx_id_text(0x55B6E16F), "0x55B6E16F");
}

} // namespace
} // namespace quenmira::render
