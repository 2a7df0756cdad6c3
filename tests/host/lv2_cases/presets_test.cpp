// The factory programs as presets of the LV2 bundle: hosts list them by name, and
// restoring one through lilv gives exactly the program its .fxp file holds.
#include "host/lv2_cases/lv2_fixture.hpp"
#include "preset_file.hpp"

#include <lv2/presets/presets.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quenmira::test;

namespace {

namespace fs = std::filesystem;

const fs::path factory = QUENMIRA_SOURCE_DIR "/data/factory";

struct FactoryProgram {
    std::string stem;  // "01-tine-piano"
    std::string name;  // as its .sound file names it
    std::string chunk; // of its .fxp file
};

std::string name_in_sound_file(const fs::path& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("name ", 0) == 0)
            return line.substr(line.find_first_not_of(' ', 4));
    return {};
}

std::vector<FactoryProgram> factory_programs() {
    std::vector<FactoryProgram> programs;
    for (const auto& entry : fs::directory_iterator(factory / "presets")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto file = quenmira::render::decode_program_file(bytes);
        const std::string stem = entry.path().stem().string();
        programs.push_back({stem, name_in_sound_file(factory / "sounds" / (stem + ".sound")),
                            std::string(file.chunk.begin(), file.chunk.end())});
    }
    std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) { return a.stem < b.stem; });
    return programs;
}

class Lv2Presets : public LoadedLv2Plugin {
protected:
    // The bundle's presets by URI, with the label hosts show.
    std::vector<std::pair<std::string, std::string>> listed_presets() {
        LilvWorld* world = lv2_.world();
        const Node preset_class(lilv_new_uri(world, LV2_PRESETS__Preset));
        const Node label(lilv_new_uri(world, LILV_NS_RDFS "label"));
        LilvNodes* presets = lilv_plugin_get_related(lv2_.plugin(), preset_class.get());
        std::vector<std::pair<std::string, std::string>> listed;
        LILV_FOREACH (nodes, i, presets) {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            lilv_world_load_resource(world, preset);
            const Node name(lilv_world_get(world, preset, label.get(), nullptr));
            listed.emplace_back(lilv_node_as_uri(preset), name ? lilv_node_as_string(name.get()) : "");
        }
        lilv_nodes_free(presets);
        std::sort(listed.begin(), listed.end());
        return listed;
    }

    std::string vst_preset_chunk() {
        void* data = nullptr;
        const vst2::intptr size = host_.dispatch(vst2::effGetChunk, 1, 0, &data);
        return size > 0 && data != nullptr
                   ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                   : std::string();
    }
    void load_vst_chunk(const std::string& bytes, bool preset_only) {
        host_.dispatch(vst2::effSetChunk, preset_only ? 1 : 0, static_cast<vst2::intptr>(bytes.size()),
                       const_cast<char*>(bytes.data()));
    }
};

} // namespace

TEST_F(Lv2Presets, HostsListEveryFactoryProgramByItsName) {
    const std::vector<FactoryProgram> programs = factory_programs();
    ASSERT_EQ(programs.size(), 32u);
    const auto listed = listed_presets();
    ASSERT_EQ(listed.size(), programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(listed[i].first, "urn:trelvane:quenmira#preset-" + programs[i].stem);
        EXPECT_EQ(listed[i].second, programs[i].name);
    }
}

// A restored preset puts its program into the current one exactly: the VST 2.4
// plug-in, given the LV2 instance's saved bank, hands out the same program chunk as
// when the .fxp is loaded straight into it. A block is rendered before saving, so
// the ports the host set from the preset have been read, and did not round the
// values to their floats.
TEST_F(Lv2Presets, RestoringAPresetGivesExactlyItsProgram) {
    const std::vector<FactoryProgram> programs = factory_programs();
    ASSERT_EQ(programs.size(), 32u);
    for (const FactoryProgram& program : programs) {
        SCOPED_TRACE(program.stem);
        LilvNode* uri = lilv_new_uri(lv2_.world(), ("urn:trelvane:quenmira#preset-" + program.stem).c_str());
        lilv_world_load_resource(lv2_.world(), uri); // as hosts do before applying a preset
        const StatePointer preset(lilv_state_new_from_world(lv2_.world(), lv2_.urids().map_feature(), uri));
        lilv_node_free(uri);
        ASSERT_TRUE(preset);

        lv2_.restore_state(*preset);
        lv2_.run(512);
        const StateProperties saved = lv2_.save_properties();
        ASSERT_TRUE(saved.count("urn:trelvane:quenmira#bank"));

        load_vst_chunk(program.chunk, true);
        const std::string expected = vst_preset_chunk();
        load_vst_chunk(saved.at("urn:trelvane:quenmira#bank").bytes, false);
        EXPECT_EQ(vst_preset_chunk(), expected);
    }
}
