// Preset and bank chunks through effGetChunk / effSetChunk.
#include "host/cases/plugin_fixture.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

using namespace quenmira::test;

namespace {

constexpr std::string_view header = "\n\n| vst2 preset data below | format version: 2 |\n\n";

class HostChunks : public LoadedPlugin {
protected:
    std::string chunk(bool preset_only)
    {
        void* data = nullptr;
        const vst2::intptr size = host_.dispatch(vst2::effGetChunk, preset_only ? 1 : 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return {};
        return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    static nlohmann::json body(const std::string& chunk)
    {
        return nlohmann::json::parse(chunk.substr(header.size()));
    }
};

void load_chunk(TestHost& host, const std::string& bytes, bool preset_only)
{
    host.dispatch(vst2::effSetChunk, preset_only ? 1 : 0, static_cast<vst2::intptr>(bytes.size()),
                  const_cast<char*>(bytes.data()));
}

} // namespace

TEST_F(HostChunks, BankChunkHoldsAll128PresetsWithTheirDisplayTexts)
{
    host_.set_parameter(3, 0.25f);
    const std::string bank = chunk(false);
    ASSERT_GT(bank.size(), header.size());
    EXPECT_EQ(std::string_view(bank).substr(0, header.size()), header);
    const nlohmann::json json = body(bank);
    ASSERT_EQ(json.at("presets").size(), 128u);
    for (const auto& preset : json.at("presets"))
        ASSERT_EQ(preset.at("parameters").size(), 87u);
    const auto& first = json["presets"][0]["parameters"];
    for (int index = 0; index < 87; ++index) {
        EXPECT_EQ(first[index].at("name"), name(index)) << index;
        EXPECT_EQ(first[index].at("value_text"), display(index)) << index;
    }
    EXPECT_EQ(first[3].at("value_float"), "0.25");
    EXPECT_EQ(json["presets"][127].at("name"), "128");
}

TEST_F(HostChunks, PresetChunkMovesTheCurrentPresetToAnotherInstance)
{
    host_.set_parameter(2, 0.3f);
    host_.set_parameter(64, 0.75f);
    host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("Bell \"1\"\\2\n"));
    const std::string preset = chunk(true);
    ASSERT_EQ(std::string_view(preset).substr(0, header.size()), header);
    EXPECT_EQ(body(preset).at("parameters").size(), 87u);

    TestHost other;
    ASSERT_TRUE(other.load(built_plugin_path()));
    other.dispatch(vst2::effSetProgram, 0, 7);
    load_chunk(other, preset, true);
    EXPECT_EQ(other.dispatch(vst2::effGetProgram), 7) << "a preset chunk lands in the current slot";
    for (vst2::int32 index = 0; index < 87; ++index)
        EXPECT_EQ(other.get_parameter(index), host_.get_parameter(index)) << index;
    EXPECT_EQ(other.text(vst2::effGetProgramName, 0, 24), "Bell \"1\"\\2\n");
}

TEST_F(HostChunks, BankChunkRoundTripRestoresEveryPresetAndSelectsTheFirst)
{
    host_.dispatch(vst2::effSetProgram, 0, 9);
    host_.set_parameter(20, 0.625f);
    host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("Zweiter Ölpad"));
    const std::string bank = chunk(false);

    TestHost other;
    ASSERT_TRUE(other.load(built_plugin_path()));
    other.dispatch(vst2::effSetProgram, 0, 3);
    load_chunk(other, bank, false);
    EXPECT_EQ(other.dispatch(vst2::effGetProgram), 0);
    EXPECT_EQ(other.text(vst2::effGetProgramNameIndexed, 9, 24), "Zweiter Ölpad");
    other.dispatch(vst2::effSetProgram, 0, 9);
    EXPECT_EQ(other.get_parameter(20), 0.625f);
}

TEST_F(HostChunks, ChunkPointerStaysValidUntilTheNextRequest)
{
    void* data = nullptr;
    const vst2::intptr size = host_.dispatch(vst2::effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    const std::string copy(static_cast<const char*>(data), static_cast<std::size_t>(size));
    host_.set_parameter(2, 0.9f);
    host_.dispatch(vst2::effSetProgram, 0, 2);
    host_.process(64);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), copy);
    EXPECT_EQ(host_.dispatch(vst2::effGetChunk, 1, 0, nullptr), 0);
}

TEST_F(HostChunks, BrokenChunksChangeNothing)
{
    host_.set_parameter(2, 0.3f);
    const std::string before = chunk(false);
    const std::string broken[] = {"", std::string(header), "{\"presets\": [", "not json at all",
                                  std::string(header) + "{\"name\": \"x\", \"parameters\": 5}"};
    for (const std::string& bytes : broken) {
        load_chunk(host_, bytes, false);
        load_chunk(host_, bytes, true);
    }
    host_.dispatch(vst2::effSetChunk, 0, 100, nullptr);
    host_.dispatch(vst2::effSetChunk, 1, -1, const_cast<char*>("{}"));
    EXPECT_EQ(chunk(false), before);
    EXPECT_NE(log_text().find("Couldn't load bank data: "), std::string::npos) << log_text();
}
