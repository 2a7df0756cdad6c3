// quenmira-lv2-turtle BUNDLE-DIR BINARY [PRESET.fxp ...]
// Writes manifest.ttl and quenmira.ttl into the bundle directory: the plug-in in
// BINARY with its ports from the parameter catalogue and its editor; and every
// program file given (a VST 2.4 .fxp of Quenmira's) as a preset of the bundle,
// presets/STEM.ttl, listed in the manifest.
#include "file_io.hpp"
#include "lv2/turtle.hpp"
#include "preset_bank/preset_bank.hpp"
#include "preset_file.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "quenmira-lv2-turtle: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// The program of a chunk-form .fxp, read through the bank as the plug-in reads it.
std::optional<quenmira::lv2::PresetDescription> read_preset(const fs::path& path) {
    try {
        const std::vector<std::uint8_t> bytes = quenmira::render::read_file(path, "preset");
        const quenmira::render::ProgramFile file = quenmira::render::decode_program_file(bytes);
        const std::string chunk(file.chunk.begin(), file.chunk.end());
        quenmira::PresetBank bank;
        if (!file.chunk_form || !bank.load_preset_chunk(chunk)) {
            std::cerr << "quenmira-lv2-turtle: " << path << " holds no Quenmira program\n";
            return std::nullopt;
        }
        const quenmira::Preset& preset = bank.current_preset();
        quenmira::lv2::PresetDescription description{path.stem().string(), preset.name.load().str(), {}, chunk};
        for (const auto& parameter : preset.parameters) {
            description.values.push_back(parameter.value.get());
        }
        return description;
    } catch (const std::exception& error) {
        std::cerr << "quenmira-lv2-turtle: " << path << ": " << error.what() << "\n";
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quenmira-lv2-turtle BUNDLE-DIR BINARY [PRESET.fxp ...]\n";
        return 2;
    }
    const fs::path bundle = argv[1];
    std::error_code error;
    fs::create_directories(bundle / "presets", error);
    std::vector<quenmira::lv2::BundlePreset> entries;
    for (int i = 3; i < argc; ++i) {
        const auto preset = read_preset(argv[i]);
        if (!preset) {
            return 1;
        }
        const quenmira::lv2::BundlePreset entry = quenmira::lv2::bundle_entry(*preset);
        if (!write_file(bundle / entry.file, quenmira::lv2::preset_turtle(*preset))) {
            return 1;
        }
        entries.push_back(entry);
    }
    const bool written = write_file(bundle / "manifest.ttl", quenmira::lv2::manifest_turtle(argv[2], entries)) &&
                         write_file(bundle / "quenmira.ttl", quenmira::lv2::plugin_turtle());
    return written ? 0 : 1;
}
