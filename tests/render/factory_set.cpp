/*
 * Reads the factory sounds' text descriptions and the bank file, and drives the loaded plug-in so
 * that tests can hear the result. A test normally builds an Instance, loads a bank chunk into it,
 * selects a program and then calls play, which sends the notes and collects the audio through
 * render. The position of a sound in the list doubles as its program number. An Instance keeps its
 * plug-in running between calls, so play ends by quietening it for the next note.
 */
#include "factory_set.hpp"

#include "preset_file.hpp"
#include "render_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace quenmira::render::factory {
namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text has to leave here: substr would throw if it were given npos as its start.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "NAME = VALUE" split at the first " = ".
std::pair<std::string, std::string> split_at(const std::string& text, const std::string& separator) {
    // Only the first separator counts, so the right-hand part may contain it again. Callers pass
    // trimmed text, so a line ending in "=" with nothing after it has no " = " and throws.
    const auto at = text.find(separator);
    if (at == std::string::npos)
        throw std::runtime_error("no '" + separator + "' in '" + text + "'");
    return {trim(text.substr(0, at)), trim(text.substr(at + separator.size()))};
}

constexpr std::uint64_t kNoiseSeed = 0x5EED;
constexpr int kBlock = 512;

} // namespace

Sound read_sound(const fs::path& path) {
    Sound sound{path.stem().string(), {}, {}, {}};
    std::ifstream stream(path);
    for (std::string line; std::getline(stream, line);) {
        // Everything from the first # is dropped, so no name or value can contain one. A blank or
        // comment-only line leaves an empty keyword, which matches nothing below.
        line = trim(line.substr(0, line.find('#')));
        const auto space = line.find(' ');
        const std::string keyword = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
        if (keyword == "name")
            sound.name = rest;
        if (keyword == "group")
            sound.group = rest;
        if (keyword == "set") {
            const auto [parameter, text] = split_at(rest, " = ");
            sound.settings.push_back({true, parameter, text, {}});
        }
        // For example "value Level = 0.5 -> 50 %" is stored as parameter "Level", value "0.5" and
        // shown text "50 %".
        if (keyword == "value") {
            const auto [parameter, assignment] = split_at(rest, " = ");
            const auto [value, shown] = split_at(assignment, " -> ");
            sound.settings.push_back({false, parameter, value, shown});
        }
    }
    return sound;
}

const std::vector<Sound>& factory_sounds() {
    // Built on the first call and kept until the process ends, so references into the list stay
    // valid.
    static const std::vector<Sound> sounds = [] {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::directory_iterator(kFactory / "sounds"))
            if (entry.path().extension() == ".sound")
                paths.push_back(entry.path());
        // Directory order is unspecified. Tests select programs by index into this list, so the
        // file names must sort in program order.
        std::sort(paths.begin(), paths.end());
        std::vector<Sound> read;
        for (const auto& path : paths)
            read.push_back(read_sound(path));
        return read;
    }();
    return sounds;
}

std::vector<std::uint8_t> bank_chunk() {
    const BankFile bank = decode_bank_file(test_support::read_bytes(kBankFile));
    EXPECT_TRUE(bank.chunk_form);
    EXPECT_EQ(bank.fx_id, 0x55B6E16F);
    return bank.chunk;
}

std::vector<float> Stereo::mono() const {
    // Halving keeps identical channels at their level, 0.5 * (0.8 + 0.8) = 0.8, while opposite
    // ones cancel to 0.
    std::vector<float> sum(left.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        sum[i] = 0.5f * (left[i] + right[i]);
    return sum;
}

double Stereo::peak() const {
    double loudest = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i)
        loudest = std::max({loudest, std::fabs(double(left[i])), std::fabs(double(right[i]))});
    return loudest;
}

Instance::Instance(const fs::path& home, double rate) : rate_(rate) {
    ::setenv("HOME", home.c_str(), 1);
    if (!host_.load(QUENMIRA_PLUGIN_PATH) || host_.effect() == nullptr)
        throw std::runtime_error("cannot load the plug-in: " + host_.error());
    host_.dispatch(vst2::effOpen);
    host_.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    host_.dispatch(vst2::effVendorSpecific, vst2::kQuenmiraNoiseSeedTag, static_cast<vst2::intptr>(kNoiseSeed));
    host_.set_tempo(120.0);
    for (int index = 0; index < host_.effect()->numParams; ++index)
        index_of_[host_.text(vst2::effGetParamName, index, 64)] = index;
}

int Instance::index_of(const std::string& parameter) const {
    const auto found = index_of_.find(parameter);
    return found == index_of_.end() ? -1 : found->second;
}

bool Instance::set_text(const std::string& parameter, const std::string& text) {
    const int index = index_of(parameter);
    return index >= 0 && host_.dispatch(vst2::effString2Parameter, index, 0, const_cast<char*>(text.c_str())) == 1;
}

std::string Instance::shown(const std::string& parameter) {
    return host_.text(vst2::effGetParamDisplay, index_of(parameter), 64);
}

std::vector<float> Instance::values() {
    std::vector<float> all;
    for (int index = 0; index < host_.effect()->numParams; ++index)
        all.push_back(host_.get_parameter(index));
    return all;
}

void Instance::load_chunk(const std::vector<std::uint8_t>& chunk, bool program) {
    // The dispatcher takes a mutable pointer, so it is given a copy and the caller's chunk stays
    // untouched.
    std::vector<std::uint8_t> copy = chunk;
    host_.dispatch(vst2::effSetChunk, program ? 1 : 0, static_cast<vst2::intptr>(copy.size()), copy.data());
}

void Instance::controller(int number, int value) {
    host_.send_midi({{0xB0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value), 0}});
    // These 16 frames are discarded; they carry the controller change into the plug-in ahead of
    // the next note.
    host_.process(16);
}

Stereo Instance::render(int frames) {
    Stereo out;
    while (static_cast<int>(out.left.size()) < frames) {
        // The last block is cut to fit: 26460 frames take 51 blocks of 512 and one of 348. Zero
        // frames give an empty result.
        const test::StereoBlock block = host_.process(std::min(kBlock, frames - static_cast<int>(out.left.size())));
        out.left.insert(out.left.end(), block.left.begin(), block.left.end());
        out.right.insert(out.right.end(), block.right.begin(), block.right.end());
    }
    return out;
}

Stereo Instance::play(const std::vector<int>& keys, int velocity, double held, double tail) {
    std::vector<test::MidiMessage> on, off;
    for (int key : keys) {
        on.push_back({0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity), 0});
        off.push_back({0x80, static_cast<std::uint8_t>(key), 0, 0});
    }
    host_.send_midi(on);
    Stereo note = render(static_cast<int>(std::lround(held * rate_)));
    // Sent even when the tail is zero; the returned audio then ends exactly where the keys are
    // released.
    host_.send_midi(off);
    const Stereo after = render(static_cast<int>(std::lround(tail * rate_)));
    note.left.insert(note.left.end(), after.left.begin(), after.left.end());
    note.right.insert(note.right.end(), after.right.begin(), after.right.end());
    // All sound off, then reset all controllers: the next note starts in silence.
    host_.send_midi({{0xB0, 120, 0, 0}, {0xB0, 121, 0, 0}});
    render(kBlock);
    return note;
}

} // namespace quenmira::render::factory
