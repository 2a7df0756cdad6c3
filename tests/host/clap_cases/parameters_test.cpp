// The catalogue as CLAP parameters: ids, ranges, flags, texts both ways, and
// values that act at the chunk the MIDI timing gives.
#include "clap_fixture.hpp"

#include "parameters/parameter_catalogue.hpp"

#include <cmath>

namespace quenmira::test {
namespace {

// Adds nothing to ClapPluginTest; its own name only groups these tests. They reach the plug-in
// through the fixture's host_, params(), param_id() and value().
class ClapParameters : public ClapPluginTest {};

TEST_F(ClapParameters, OnePerCatalogueRowWithItsIndexAsId) {
    // An assertion rather than an expectation, because the loop below uses each index up to
    // parameter_count on both the plug-in and the catalogue.
    ASSERT_EQ(params().count(&host_.plugin()), parameter_count);
    for (std::uint32_t i = 0; i < parameter_count; ++i) {
        clap_param_info info{};
        ASSERT_TRUE(params().get_info(&host_.plugin(), i, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(std::string(info.name), parameter_name(i));
        const UnitMapping mapping = row_value(i).mapping;
        // A row counts as stepped when its mapping is a list of steps or yields whole numbers. Its
        // CLAP range is then the step index, so a row with count 4 runs from 0 to 3. Any other row
        // runs from 0 to 1.
        const bool stepped = mapping.kind == UnitMapping::Kind::Steps || mapping.is_integer();
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped) << info.name;
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, stepped ? static_cast<double>(mapping.count - 1) : 1.0) << info.name;
        EXPECT_GE(info.default_value, info.min_value);
        EXPECT_LE(info.default_value, info.max_value);
        if (stepped) {
            // A stepped parameter must start on a step. A default of 1.5 would pass the range
            // checks above but name no step.
            EXPECT_EQ(info.default_value, std::trunc(info.default_value)) << info.name;
        }
        EXPECT_EQ(value(info.id), info.default_value) << info.name << ": a fresh instance plays the defaults";
    }
    clap_param_info info{};
    // The last valid index is parameter_count - 1, so parameter_count itself is the nearest one
    // that must be refused, both as an index here and as an id below.
    EXPECT_FALSE(params().get_info(&host_.plugin(), parameter_count, &info));
    double plain = 0.0;
    EXPECT_FALSE(params().get_value(&host_.plugin(), parameter_count, &plain));
}

TEST_F(ClapParameters, EveryStepOfAnEnumHasText) {
    for (std::uint32_t i = 0; i < parameter_count; ++i) {
        clap_param_info info{};
        ASSERT_TRUE(params().get_info(&host_.plugin(), i, &info));
        if ((info.flags & CLAP_PARAM_IS_ENUM) == 0)
            continue;
        EXPECT_NE(info.flags & CLAP_PARAM_IS_STEPPED, 0u);
        // Counting in a double is exact for whole numbers of this size, so the comparison with
        // max_value includes the last step and the equality test below needs no tolerance.
        for (double step = 0; step <= info.max_value; ++step) {
            char text[64] = "";
            ASSERT_TRUE(params().value_to_text(&host_.plugin(), info.id, step, text, sizeof text));
            EXPECT_STRNE(text, "") << info.name << " step " << step;
            // No step is -1, so a text_to_value that returns true without writing its result fails
            // the comparison. Two steps that share one text fail as well, since that text can only
            // lead back to one of them.
            double back = -1.0;
            ASSERT_TRUE(params().text_to_value(&host_.plugin(), info.id, text, &back)) << info.name << ": " << text;
            EXPECT_EQ(back, step) << info.name << ": " << text;
        }
    }
}

struct TextCase {
    const char* parameter;
    const char* typed;
    const char* shown; // value_to_text of the value typed
};

TEST_F(ClapParameters, TextsGoThroughTheCatalogue) {
    // The two shape rows differ only in case: typed text is matched without regard to it, while
    // the shown text is the same for both.
    const TextCase cases[] = {{"Op. 1 volume", "1", "1.0000"}, {"LFO 1 shape", "square", "SQUARE"},
                              {"LFO 1 shape", "Square", "SQUARE"}};
    for (const TextCase& c : cases) {
        const clap_id id = param_id(c.parameter);
        double plain = -1.0;
        ASSERT_TRUE(params().text_to_value(&host_.plugin(), id, c.typed, &plain)) << c.parameter << " " << c.typed;
        char text[64] = "";
        ASSERT_TRUE(params().value_to_text(&host_.plugin(), id, plain, text, sizeof text));
        EXPECT_STREQ(text, c.shown) << c.parameter;
    }
    // 7.0 lies outside the 0 to 1 range of the volume, so it can't come from a conversion. It must
    // survive both refusals: text that is not a number, and an id one past the last.
    double plain = 7.0;
    EXPECT_FALSE(params().text_to_value(&host_.plugin(), param_id("Op. 1 volume"), "loud", &plain));
    EXPECT_FALSE(params().text_to_value(&host_.plugin(), parameter_count, "1", &plain));
    EXPECT_EQ(plain, 7.0);
    // Four bytes hold three characters and the terminating zero. The starting text also has length
    // 3, so the size check shows that the result ends inside the buffer, not that the text was
    // replaced.
    char small[4] = "xyz";
    ASSERT_TRUE(params().value_to_text(&host_.plugin(), param_id("LFO 1 shape"), 3.0, small, sizeof small));
    EXPECT_EQ(std::string(small).size(), 3u) << "cut to the capacity, with its zero";
}

TEST_F(ClapParameters, ValuesArriveThroughProcessAndFlush) {
    const clap_id volume = param_id("Op. 1 volume");
    const clap_id shape = param_id("LFO 1 shape");
    ClapEventList events;
    events.add(clap_param_value(0, volume, 0.25).header);
    params().flush(&host_.plugin(), events.input(), nullptr); // not processing: flush carries them
    EXPECT_EQ(value(volume), 0.25);

    ASSERT_TRUE(host_.activate(48000, 1, 256));
    events.clear();
    // Truncation and rounding differ here: 2.9 becomes 2, where rounding would give 3.
    events.add(clap_param_value(10, shape, 2.9).header); // stepped: truncated
    // The volume still holds the 0.25 that flush set before activation, so the check below also
    // shows that activating keeps values.
    events.add(clap_param_value(11, volume, std::nan("")).header);
    host_.process(64, events);
    EXPECT_EQ(value(shape), 2.0);
    EXPECT_EQ(value(volume), 0.25) << "a value that is not a number changes nothing";
}

// The block of 256 frames starting at stream frame 4096 with a held note, and
// master volume set to 0 at `change_frame` (none: not changed).
std::vector<float> render_with_change(ClapTestHost& host, std::optional<std::uint32_t> change_frame) {
    // The tests call this several times on one host, and a render with a change leaves the master
    // volume at 0. Flushing the default first gives each render the same start.
    clap_param_info info{};
    const auto* params = host.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    params->get_info(&host.plugin(), master_volume_index, &info);
    ClapEventList events;
    events.add(clap_param_value(0, master_volume_index, info.default_value).header);
    params->flush(&host.plugin(), events.input(), nullptr);
    EXPECT_TRUE(host.activate(44100, 1, 4096));
    // The list is reused, and events left in it would be sent again with the next block. The same
    // goes for the clear after the note, which would otherwise start a second time.
    events.clear();
    events.add(clap_note(CLAP_EVENT_NOTE_ON, 0, 69, 1.0).header);
    // These 4096 frames are 128 times 32, so the block that follows starts on a multiple of 32 and
    // offsets within it line up with the chunk starts the test names. The note gets no note-off
    // and sounds on through that block.
    host.process(4096, events);
    events.clear();
    if (change_frame)
        events.add(clap_param_value(*change_frame, master_volume_index, 0.0).header);
    std::vector<float> left = host.process(256, events).left;
    host.deactivate();
    return left;
}

TEST_F(ClapParameters, AValueMidBlockActsFromTheChunkStartingAtOrAfterIt) {
    const std::vector<float> unchanged = render_with_change(host_, std::nullopt);
    const std::vector<float> at_21 = render_with_change(host_, 21);
    const std::vector<float> at_32 = render_with_change(host_, 32);
    const std::vector<float> at_33 = render_with_change(host_, 33);
    // Only the first 32 frames are compared: a change at frame 21 has to wait for the chunk at 32,
    // so frames 21 to 31 must still match the unchanged render.
    EXPECT_EQ(std::vector<float>(at_21.begin(), at_21.begin() + 32),
              std::vector<float>(unchanged.begin(), unchanged.begin() + 32));
    EXPECT_NE(at_21, unchanged) << "the change must be heard within the block";
    EXPECT_EQ(at_21, at_32) << "frames 21 and 32 both act at the chunk that starts at 32";
    // Frame 33 is one too late for the chunk at 32, so frames 32 to 47 must stay unchanged too.
    // The last check makes sure this differs from a change at 32, which already acts there.
    EXPECT_EQ(std::vector<float>(at_33.begin(), at_33.begin() + 48),
              std::vector<float>(unchanged.begin(), unchanged.begin() + 48));
    EXPECT_NE(at_33, at_32);
}

} // namespace
} // namespace quenmira::test
