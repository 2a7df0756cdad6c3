// quenmira-lv2-turtle BUNDLE-DIR BINARY [URI=FILE ...]
// Writes manifest.ttl and quenmira.ttl into the bundle directory: the plug-in in
// BINARY with its ports from the parameter catalogue, its editor, and the presets
// named as URI=FILE (their Turtle files are put into the bundle separately).
#include "lv2/turtle.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "quenmira-lv2-turtle: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quenmira-lv2-turtle BUNDLE-DIR BINARY [URI=FILE ...]\n";
        return 2;
    }
    const std::filesystem::path bundle = argv[1];
    std::vector<quenmira::lv2::BundlePreset> presets;
    for (int i = 3; i < argc; ++i) {
        const std::string word = argv[i];
        const std::size_t equals = word.rfind('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == word.size()) {
            std::cerr << "quenmira-lv2-turtle: a preset is URI=FILE, not \"" << word << "\"\n";
            return 2;
        }
        presets.push_back({word.substr(0, equals), word.substr(equals + 1)});
    }
    std::error_code error;
    std::filesystem::create_directories(bundle, error);
    const bool written = write_file(bundle / "manifest.ttl", quenmira::lv2::manifest_turtle(argv[2], presets)) &&
                         write_file(bundle / "quenmira.ttl", quenmira::lv2::plugin_turtle());
    return written ? 0 : 1;
}
