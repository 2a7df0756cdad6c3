// Preset and bank chunks through effGetChunk / effSetChunk.
#include "host/cases/plugin_fixture.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

using namespace quenmira::test;

namespace {

// Saves plug-in state as text from one instance, loads it into the same or another one, and
// compares parameters, names and rendered sound. A chunk is this fixed header followed by JSON: a
// single preset, or a bank with a "presets" list. chunk() fetches it from the fixture's host_,
// body() cuts the header off and parses the rest, and load_chunk() hands bytes to whichever
// TestHost it is given. Edits and renames go to the current program, so the tests select a slot
// with effSetProgram before they change or read it.
constexpr std::string_view header = "\n\n| vst2 preset data below | format version: 2 |\n\n";

class HostChunks : public LoadedPlugin {
protected:
    // The plug-in writes the address of its own buffer into data and answers the byte count. The
    // bytes are copied out at once, so the result outlives the next effGetChunk. An answer of zero
    // or less, or a null pointer, gives an empty string.
    std::string chunk(bool preset_only) {
        void* data = nullptr;
        const vst2::intptr size = host_.dispatch(vst2::effGetChunk, preset_only ? 1 : 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return {};
        return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    // Throws when the chunk is shorter than the header (substr) or when no valid JSON follows it
    // (parse), so an empty result from chunk() ends the test here.
    static nlohmann::json body(const std::string& chunk) {
        return nlohmann::json::parse(chunk.substr(header.size()));
    }
};

// Index 1 means one preset and 0 the whole bank, as for effGetChunk. The length travels in the
// value argument, so bytes may hold zeros. The answer is the dispatcher's: 1 for a chunk that
// loaded, 0 for one that was refused.
vst2::intptr load_chunk(TestHost& host, const std::string& bytes, bool preset_only) {
    return host.dispatch(vst2::effSetChunk, preset_only ? 1 : 0, static_cast<vst2::intptr>(bytes.size()),
                         const_cast<char*>(bytes.data()));
}

} // namespace

// The bank lists the presets up to the last one that differs from a fresh slot.
TEST_F(HostChunks, BankChunkHoldsThePresetsUpToTheLastEditedOneWithTheirDisplayTexts) {
    // An edit in the last slot makes the bank list all 128 presets, although those between are
    // still fresh.
    host_.dispatch(vst2::effSetProgram, 0, 127);
    host_.set_parameter(5, 0.5f);
    // Slot 0 stays current from here on, because the texts from display() are compared with the
    // bank's first entry.
    host_.dispatch(vst2::effSetProgram, 0, 0);
    host_.set_parameter(3, 0.25f);
    const std::string bank = chunk(false);
    ASSERT_GT(bank.size(), header.size());
    EXPECT_EQ(std::string_view(bank).substr(0, header.size()), header);
    const nlohmann::json json = body(bank);
    ASSERT_EQ(json.at("presets").size(), 128u);
    // No parameter after the first 87 is off its default: those are not listed.
    for (const auto& preset : json.at("presets"))
        ASSERT_EQ(preset.at("parameters").size(), 87u);
    const auto& first = json["presets"][0]["parameters"];
    for (int index = 0; index < 87; ++index) {
        EXPECT_EQ(first[index].at("name"), name(index)) << index;
        EXPECT_EQ(first[index].at("value_text"), display(index)) << index;
    }
    EXPECT_EQ(first[3].at("value_float"), "0.25");
    // The slot was never renamed: its name is its number counted from one, so index 127 reads
    // "128".
    EXPECT_EQ(json["presets"][127].at("name"), "128");
    EXPECT_EQ(json["presets"][127]["parameters"][5].at("value_float"), "0.5");
}

// A fresh instance saves a bank of a few bytes, which gives another instance, whose
// presets were all changed, back the 128 fresh presets.
TEST_F(HostChunks, FreshBankChunkIsSmallAndRestoresEveryFreshPreset) {
    const std::string fresh = chunk(false);
    EXPECT_LT(fresh.size(), 1000u);
    EXPECT_EQ(body(fresh).at("presets").size(), 0u);

    TestHost other;
    ASSERT_TRUE(other.load(built_plugin_path()));
    // Every slot gets a new name and one changed parameter, whose index moves with the slot:
    // program 5 changes parameter 5. An empty "presets" list must therefore reset slots, not just
    // leave them alone.
    for (vst2::intptr program = 0; program < 128; ++program) {
        other.dispatch(vst2::effSetProgram, 0, program);
        other.set_parameter(static_cast<vst2::int32>(program % other.effect()->numParams), 0.875f);
        other.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("changed"));
    }
    EXPECT_EQ(load_chunk(other, fresh, false), 1);
    // Both instances step through the programs together, the untouched host_ serving as the
    // reference for a fresh slot.
    for (vst2::intptr program = 0; program < 128; ++program) {
        other.dispatch(vst2::effSetProgram, 0, program);
        host_.dispatch(vst2::effSetProgram, 0, program);
        ASSERT_EQ(other.text(vst2::effGetProgramName, 0, 24), host_.text(vst2::effGetProgramName, 0, 24));
        for (vst2::int32 index = 0; index < host_.effect()->numParams; ++index)
            ASSERT_EQ(other.get_parameter(index), host_.get_parameter(index)) << program << " / " << index;
    }
}

// Also over a slot whose parameters after the first 87 are off their defaults:
// those the chunk does not list come back to their defaults.
TEST_F(HostChunks, PresetChunkMovesTheCurrentPresetToAnotherInstance) {
    const vst2::int32 rate_scale = 112; // Op. 3 rate scale
    // The order matters: host_ is shared by both passes, and once parameter 112 is edited it stays
    // so. The pass without that edit has to come first.
    for (const bool later_edited : {false, true}) {
        SCOPED_TRACE(later_edited ? "op. 3 rate scale edited" : "only the first 87 edited");
        host_.set_parameter(2, 0.3f);
        host_.set_parameter(64, 0.75f);
        if (later_edited)
            host_.set_parameter(rate_scale, 0.5f);
        // Quotes, a backslash and a line break have to be escaped in the JSON and come back
        // unchanged.
        host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("Bell \"1\"\\2\n"));
        const std::string preset = chunk(true);
        ASSERT_EQ(std::string_view(preset).substr(0, header.size()), header);
        // The list runs from index 0 to the last edited parameter but is never shorter than 87
        // entries: an edit at 112 gives 112 + 1 = 113.
        EXPECT_EQ(body(preset).at("parameters").size(), later_edited ? rate_scale + 1u : 87u);

        TestHost other;
        ASSERT_TRUE(other.load(built_plugin_path()));
        // Slot 7 instead of the initial one, so that a load which switched programs or wrote to a
        // fixed slot would show.
        other.dispatch(vst2::effSetProgram, 0, 7);
        for (vst2::int32 index = 87; index < other.effect()->numParams; ++index)
            other.set_parameter(index, 0.8f);
        load_chunk(other, preset, true);
        EXPECT_EQ(other.dispatch(vst2::effGetProgram), 7) << "a preset chunk lands in the current slot";
        for (vst2::int32 index = 0; index < host_.effect()->numParams; ++index)
            EXPECT_EQ(other.get_parameter(index), host_.get_parameter(index)) << index;
        EXPECT_EQ(other.text(vst2::effGetProgramName, 0, 24), "Bell \"1\"\\2\n");
    }
}

// The bank is saved with program 9 current and loaded with program 3 current: slot 9 gets its
// contents back while the receiver stays on 3.
TEST_F(HostChunks, BankChunkRoundTripRestoresEveryPresetAndKeepsTheProgramNumber) {
    host_.dispatch(vst2::effSetProgram, 0, 9);
    host_.set_parameter(20, 0.625f);
    host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("Zweiter Ölpad"));
    const std::string bank = chunk(false);

    TestHost other;
    ASSERT_TRUE(other.load(built_plugin_path()));
    other.dispatch(vst2::effSetProgram, 0, 3);
    EXPECT_EQ(load_chunk(other, bank, false), 1);
    EXPECT_EQ(other.dispatch(vst2::effGetProgram), 3);
    EXPECT_EQ(other.text(vst2::effGetProgramNameIndexed, 9, 24), "Zweiter Ölpad");
    // get_parameter reads the current program, so slot 9 has to be selected first. The name above
    // was read by index without that.
    other.dispatch(vst2::effSetProgram, 0, 9);
    EXPECT_EQ(other.get_parameter(20), 0.625f);
}

// Ardour restores a project with effSetProgram(saved program) and then
// effSetChunk(bank); other hosts load the bank first. Both must end on the saved
// program with the saved values, in what is heard too.
TEST_F(HostChunks, ProgramAndBankRestoreTheSavedSoundInEitherOrder) {
    host_.dispatch(vst2::effSetProgram, 0, 5);
    const std::pair<vst2::int32, float> own[] = {{0, 0.75f}, {2, 0.375f}, {14, 0.5f}, {64, 0.25f}};
    for (const auto& [index, value] : own)
        host_.set_parameter(index, value);
    host_.dispatch(vst2::effSetProgramName, 0, 0, const_cast<char*>("006 mine"));
    const std::string bank = chunk(false);
    host_.send_midi({{0x90, 60, 100, 0}});
    const StereoBlock saved_sound = host_.process(2048);

    // With the program first, the bank replaces the slot that is already current, so effSetChunk
    // itself must refresh what is heard. With the bank first, effSetProgram does it.
    for (const bool program_first : {true, false}) {
        SCOPED_TRACE(program_first ? "effSetProgram(5), then effSetChunk(bank)"
                                   : "effSetChunk(bank), then effSetProgram(5)");
        TestHost restored;
        ASSERT_TRUE(restored.load(built_plugin_path()));
        if (program_first)
            restored.dispatch(vst2::effSetProgram, 0, 5);
        EXPECT_EQ(load_chunk(restored, bank, false), 1);
        if (!program_first)
            restored.dispatch(vst2::effSetProgram, 0, 5);
        restored.send_midi({{0x90, 60, 100, 0}});
        const StereoBlock sound = restored.process(2048);

        EXPECT_EQ(restored.dispatch(vst2::effGetProgram), 5);
        EXPECT_EQ(restored.text(vst2::effGetProgramName, 0, 24), "006 mine");
        for (const auto& [index, value] : own)
            EXPECT_EQ(restored.get_parameter(index), value) << index;
        // The first preset plays only sines, so the noise seed does not matter.
        EXPECT_EQ(sound.left, saved_sound.left);
        EXPECT_EQ(sound.right, saved_sound.right);
    }
}

TEST_F(HostChunks, SetChunkAnswersWhetherTheChunkLoaded) {
    const std::string preset = chunk(true);
    const std::string bank = chunk(false);
    EXPECT_EQ(load_chunk(host_, preset, true), 1);
    EXPECT_EQ(load_chunk(host_, bank, false), 1);
    // Half a chunk is cut off inside its JSON object, which can't parse without its closing brace.
    EXPECT_EQ(load_chunk(host_, preset.substr(0, preset.size() / 2), true), 0);
    EXPECT_EQ(load_chunk(host_, bank.substr(0, bank.size() / 2), false), 0);
    EXPECT_EQ(load_chunk(host_, "random bytes \x01\x02", false), 0);
    EXPECT_EQ(host_.dispatch(vst2::effSetChunk, 0, 100, nullptr), 0);
    EXPECT_NE(log_text().find("Couldn't load bank data: "), std::string::npos) << log_text();
}

// Master volume 2.0 used to play at twice the gain a reload gave it.
TEST_F(HostChunks, AnOutOfRangeHostValueSoundsTheSameAfterAReload) {
    host_.set_parameter(0, 2.0f);
    host_.set_parameter(14, 100.0f);
    // Saved before the note is played, from the same out-of-range settings the note then sounds
    // with.
    const std::string preset = chunk(true);
    host_.send_midi({{0x90, 69, 127, 0}});
    const StereoBlock played = host_.process(4096);

    TestHost reloaded;
    ASSERT_TRUE(reloaded.load(built_plugin_path()));
    EXPECT_EQ(load_chunk(reloaded, preset, true), 1);
    reloaded.send_midi({{0x90, 69, 127, 0}});
    EXPECT_EQ(reloaded.process(4096).left, played.left);
    // The two instances are compared with each other, not with a fixed number: whatever value the
    // plug-in keeps for 2.0 must be the one it saves.
    EXPECT_EQ(reloaded.get_parameter(0), host_.get_parameter(0));
    EXPECT_EQ(reloaded.get_parameter(14), host_.get_parameter(14));
}

TEST_F(HostChunks, ChunkPointerStaysValidUntilTheNextRequest) {
    void* data = nullptr;
    const vst2::intptr size = host_.dispatch(vst2::effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    const std::string copy(static_cast<const char*>(data), static_cast<std::size_t>(size));
    // An edit, a program change and audio processing all happen between the request and the second
    // read through data; none of them may touch the buffer.
    host_.set_parameter(2, 0.9f);
    host_.dispatch(vst2::effSetProgram, 0, 2);
    host_.process(64);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), copy);
    // Without a place for the pointer the answer is 0. This request comes last because data need
    // not stay valid after another effGetChunk.
    EXPECT_EQ(host_.dispatch(vst2::effGetChunk, 1, 0, nullptr), 0);
}

TEST_F(HostChunks, BrokenChunksChangeNothing) {
    host_.set_parameter(2, 0.3f);
    // Taken after an edit, so that a failed load which reset the slots to fresh ones would show as
    // well.
    const std::string before = chunk(false);
    // From no bytes at all to well-formed JSON of the wrong shape: the last one has a number where
    // the parameter list belongs, and no "presets" for a bank.
    const std::string broken[] = {"", std::string(header), "{\"presets\": [", "not json at all",
                                  std::string(header) + "{\"name\": \"x\", \"parameters\": 5}"};
    for (const std::string& bytes : broken) {
        load_chunk(host_, bytes, false);
        load_chunk(host_, bytes, true);
    }
    host_.dispatch(vst2::effSetChunk, 0, 100, nullptr);
    // A negative length with a valid pointer must be refused too, like the null pointer with a
    // length of 100 before it.
    host_.dispatch(vst2::effSetChunk, 1, -1, const_cast<char*>("{}"));
    // Comparing whole banks covers all slots: a change in a slot beyond the listed ones would
    // lengthen the list.
    EXPECT_EQ(chunk(false), before);
    EXPECT_NE(log_text().find("Couldn't load bank data: "), std::string::npos) << log_text();
}
