/*
 * Converts between the bytes of program and bank files and the ProgramFile and BankFile structs.
 * Decoding walks a bounds-checked reader forward field by field, so a short file ends in a
 * RenderError instead of a read past its end. Encoding appends to a growing buffer and fills in
 * each record's size field once the record is complete. read_program and write_program handle one
 * program record and serve both a lone program file and the records nested in a parameter-form
 * bank.
 */
#include "preset_file.hpp"

#include "render_error.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace quenmira::render {
namespace {

// The first character lands in the top byte, so "CcnK" becomes 0x43636E4B, the same number u32()
// yields for those bytes in a file. The uint8_t casts keep a negative char from sign-extending
// over the other bytes.
constexpr std::uint32_t fourcc(const char (&text)[5]) {
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

constexpr std::uint32_t kChunkMagic = fourcc("CcnK");
constexpr std::uint32_t kProgramParameters = fourcc("FxCk");
constexpr std::uint32_t kProgramChunk = fourcc("FPCh");
constexpr std::uint32_t kBankPrograms = fourcc("FxBk");
constexpr std::uint32_t kBankChunk = fourcc("FBCh");
// Width of the name field; the writer fills at most 27 bytes so that a zero always ends the text.
constexpr std::size_t kProgramNameSize = 28;
constexpr std::size_t kBankReservedSize = 124;

// A forward-only cursor over borrowed memory: both the bytes and the text behind `what` must
// outlive it.
class BigEndianReader {
public:
    BigEndianReader(std::span<const std::uint8_t> bytes, const char* what) : bytes_(bytes), what_(what) {}

    std::uint32_t u32() {
        const auto b = take(4);
        // Widened before shifting, because a byte promotes to signed int and 0x80 << 24 does not
        // fit in one.
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // Reinterprets the bits rather than converting the number: 0x3F800000 reads as 1.0f.
    float f32() { return std::bit_cast<float>(u32()); }
    std::span<const std::uint8_t> take(std::size_t size) {
        // position_ never passes the end, so this subtraction cannot wrap, whereas position_ +
        // size could for a huge size.
        if (bytes_.size() - position_ < size)
            throw RenderError(std::string("truncated ") + what_);
        const auto part = bytes_.subspan(position_, size);
        position_ += size;
        return part;
    }
    std::size_t position() const { return position_; }

private:
    std::span<const std::uint8_t> bytes_;
    const char* what_;
    std::size_t position_ = 0;
};

class BigEndianWriter {
public:
    void u32(std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
    void raw(std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void zeros(std::size_t size) { bytes.insert(bytes.end(), size, 0); }
    // byteSize counts the bytes after itself, i.e. everything after offset 8.
    void patch_byte_size(std::size_t record_start) {
        // The record must already hold its magic and a placeholder size. A parameter program with
        // two values takes 64 bytes, so 56 is stored.
        const auto size = static_cast<std::uint32_t>(bytes.size() - record_start - 8);
        for (int i = 0; i < 4; ++i)
            bytes[record_start + 4 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }

    std::vector<std::uint8_t> bytes;
};

// One program record, from 'CcnK' to the end of its parameters or chunk.
ProgramFile read_program(BigEndianReader& reader) {
    if (reader.u32() != kChunkMagic)
        throw RenderError("not a VST program file (no 'CcnK' magic)");
    const std::uint32_t byte_size = reader.u32();
    // Taken right after the size field, because byte_size counts from here.
    const std::size_t body_start = reader.position();
    const std::uint32_t magic = reader.u32();
    if (magic == kBankPrograms || magic == kBankChunk)
        throw RenderError("this is a bank file (.fxb), not a program file");
    if (magic != kProgramParameters && magic != kProgramChunk)
        throw RenderError("not a VST program file (unknown type " + fx_id_text(static_cast<std::int32_t>(magic)) +
                          ")");

    ProgramFile program;
    program.chunk_form = magic == kProgramChunk;
    reader.i32(); // format version: 1 everywhere, and nothing depends on it
    program.fx_id = reader.i32();
    program.fx_version = reader.i32();
    program.num_params = reader.i32();
    const auto name = reader.take(kProgramNameSize);
    // The name ends at its first zero; a field without one gives all 28 bytes.
    program.name.assign(reinterpret_cast<const char*>(name.data()),
                        std::find(name.begin(), name.end(), 0) - name.begin());
    if (program.chunk_form) {
        // take() compares the length with the bytes left before anything is copied, so a bogus
        // length throws instead of causing a huge allocation.
        const auto chunk = reader.take(reader.u32());
        program.chunk.assign(chunk.begin(), chunk.end());
    } else {
        if (program.num_params < 0)
            throw RenderError("malformed VST program file (negative parameter count)");
        // No reserve() from the count: an inflated one runs into the reader's truncation error
        // after using no more memory than the file's size warrants.
        for (std::int32_t i = 0; i < program.num_params; ++i)
            program.parameters.push_back(reader.f32());
    }
    // Some writers count byteSize differently; skip to its end only when it is larger.
    const std::size_t used = reader.position() - body_start;
    // With 56 bytes used and a stated size of 60, four more are skipped, which keeps the next
    // record of a bank aligned. A smaller stated size is ignored.
    if (byte_size > used)
        reader.take(byte_size - used);
    return program;
}

void write_program(BigEndianWriter& writer, const ProgramFile& program) {
    // In a bank the buffer already holds the header and earlier programs, so the size is patched
    // relative to this offset.
    const std::size_t start = writer.bytes.size();
    writer.u32(kChunkMagic);
    writer.u32(0);
    writer.u32(program.chunk_form ? kProgramChunk : kProgramParameters);
    writer.i32(1);
    writer.i32(program.fx_id);
    writer.i32(program.fx_version);
    // The parameter form counts the values actually written, so count and data agree even if
    // num_params differs. A chunk says nothing about its count, so there the field is used.
    writer.i32(program.chunk_form ? program.num_params : static_cast<std::int32_t>(program.parameters.size()));
    std::uint8_t name[kProgramNameSize] = {};
    std::memcpy(name, program.name.data(), std::min(program.name.size(), kProgramNameSize - 1));
    writer.raw(name);
    if (program.chunk_form) {
        writer.u32(static_cast<std::uint32_t>(program.chunk.size()));
        writer.raw(program.chunk);
    } else {
        for (const float value : program.parameters)
            writer.f32(value);
    }
    writer.patch_byte_size(start);
}

} // namespace

bool is_fx_file(std::span<const std::uint8_t> bytes) {
    // The length test comes first, so the reader has its four bytes and cannot throw.
    return bytes.size() >= 4 && BigEndianReader(bytes, "").u32() == kChunkMagic;
}

bool is_bank_file(std::span<const std::uint8_t> bytes) {
    // Twelve bytes cover the magic, the size and the type that starts at offset 8.
    if (!is_fx_file(bytes) || bytes.size() < 12)
        return false;
    const std::uint32_t magic = BigEndianReader(bytes.subspan(8), "").u32();
    return magic == kBankPrograms || magic == kBankChunk;
}

ProgramFile decode_program_file(std::span<const std::uint8_t> bytes) {
    BigEndianReader reader(bytes, "VST program file");
    return read_program(reader);
}

BankFile decode_bank_file(std::span<const std::uint8_t> bytes) {
    BigEndianReader reader(bytes, "VST bank file");
    if (reader.u32() != kChunkMagic)
        throw RenderError("not a VST bank file (no 'CcnK' magic)");
    reader.u32(); // byteSize
    const std::uint32_t magic = reader.u32();
    if (magic == kProgramParameters || magic == kProgramChunk)
        throw RenderError("this is a program file (.fxp), not a bank file");
    if (magic != kBankPrograms && magic != kBankChunk)
        throw RenderError("not a VST bank file (unknown type " + fx_id_text(static_cast<std::int32_t>(magic)) + ")");

    BankFile bank;
    bank.chunk_form = magic == kBankChunk;
    bank.version = reader.i32();
    if (bank.version != 1 && bank.version != 2)
        throw RenderError("unsupported VST bank file version " + std::to_string(bank.version));
    bank.fx_id = reader.i32();
    bank.fx_version = reader.i32();
    bank.num_programs = reader.i32();
    if (bank.num_programs < 0)
        throw RenderError("malformed VST bank file (negative program count)");
    // Read in both versions so the fields after it stay aligned, but a version 1 value is dropped
    // in favour of program 0.
    const std::int32_t current = reader.i32();
    bank.current_program = bank.version >= 2 ? current : 0;
    reader.take(kBankReservedSize);
    if (bank.chunk_form) {
        const auto chunk = reader.take(reader.u32());
        bank.chunk.assign(chunk.begin(), chunk.end());
    } else {
        for (std::int32_t i = 0; i < bank.num_programs; ++i) {
            ProgramFile program = read_program(reader);
            if (program.chunk_form)
                throw RenderError("malformed VST bank file (chunk program inside a parameter bank)");
            bank.programs.push_back(std::move(program));
        }
    }
    return bank;
}

std::vector<std::uint8_t> encode_program_file(const ProgramFile& program) {
    BigEndianWriter writer;
    write_program(writer, program);
    // A member of a local is not moved implicitly on return; without std::move the buffer would be
    // copied.
    return std::move(writer.bytes);
}

std::vector<std::uint8_t> encode_bank_file(const BankFile& bank) {
    BigEndianWriter writer;
    writer.u32(kChunkMagic);
    writer.u32(0);
    writer.u32(bank.chunk_form ? kBankChunk : kBankPrograms);
    // Written as version 2 whatever bank.version says, since current_program is stored.
    writer.i32(2);
    writer.i32(bank.fx_id);
    writer.i32(bank.fx_version);
    writer.i32(bank.chunk_form ? bank.num_programs : static_cast<std::int32_t>(bank.programs.size()));
    writer.i32(bank.current_program);
    writer.zeros(kBankReservedSize);
    if (bank.chunk_form) {
        writer.u32(static_cast<std::uint32_t>(bank.chunk.size()));
        writer.raw(bank.chunk);
    } else {
        for (const auto& program : bank.programs)
            write_program(writer, program);
    }
    // The bank record starts the buffer; nested programs have already patched their own sizes,
    // which this one spans.
    writer.patch_byte_size(0);
    return std::move(writer.bytes);
}

std::string fx_id_text(std::int32_t id) {
    const auto value = static_cast<std::uint32_t>(id);
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(value >> shift);
        // One unprintable byte turns the whole id into hexadecimal: 0x41424344 gives 'ABCD' in
        // quotes, while 1 gives 0x00000001.
        if (!std::isprint(c)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", value);
            return hex;
        }
        text += static_cast<char>(c);
    }
    return "'" + text + "'";
}

} // namespace quenmira::render
