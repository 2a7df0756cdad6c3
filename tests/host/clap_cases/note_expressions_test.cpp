// Note expressions: tuning, volume and pan of one voice, and the note's own
// pressure, brightness and expression sources for the modulation slots.
#include "clap_fixture.hpp"

#include "cases/zero_crossings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quenmira::test {
namespace {

enum : std::int32_t { volume_id = 0, pan_id = 1, tuning_id = 2, expression_id = 4, brightness_id = 5, pressure_id = 6 };

clap_event_note_expression expression(std::int32_t id, double value, std::int32_t note_id, std::int16_t key = -1) {
    clap_event_note_expression event{};
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
    event.expression_id = id;
    event.note_id = note_id;
    event.port_index = event.channel = -1;
    event.key = key;
    event.value = value;
    return event;
}

class ClapExpressions : public ClapPluginTest {
protected:
    struct Played {
        std::vector<float> left, right;
    };
    // Half a second at 44.1 kHz of `keys` (note ids 1, 2, ...), then `events`.
    Played play(const std::vector<std::int16_t>& keys, const std::vector<std::vector<std::uint64_t>>& after = {}) {
        EXPECT_TRUE(host_.activate(44100, 1, 256));
        set_noise_seed(11);
        TimedEvents events;
        for (std::size_t i = 0; i < keys.size(); ++i)
            events.add(0, clap_note(CLAP_EVENT_NOTE_ON, 0, keys[i], 0.8, static_cast<std::int32_t>(i + 1)));
        for (const std::vector<std::uint64_t>& bytes : after)
            events.events.emplace_back(0, bytes);
        Rendered rendered = render_clap(host_, 22050, 256, events);
        host_.deactivate();
        return {std::move(rendered.left), std::move(rendered.right)};
    }
    template <class Event>
    static std::vector<std::uint64_t> bytes(const Event& event) {
        std::vector<std::uint64_t> copy((sizeof event + 7) / 8);
        std::memcpy(copy.data(), &event, sizeof event);
        return copy;
    }
    void set_value(clap_id id, double plain) {
        ClapEventList events;
        events.add(clap_param_value(0, id, plain).header);
        params().flush(&host_.plugin(), events.input(), nullptr);
    }
    // The step of a stepped parameter whose text holds `word` (any letter case).
    double step_named(clap_id id, const std::string& word) {
        clap_param_info info{};
        params().get_info(&host_.plugin(), id, &info);
        for (double step = 0; step <= info.max_value; ++step) {
            char text[64] = "";
            params().value_to_text(&host_.plugin(), id, step, text, sizeof text);
            std::string lower(text);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower.find(word) != std::string::npos)
                return step;
        }
        ADD_FAILURE() << "no step " << word << " of " << info.name;
        return 0;
    }
};

TEST_F(ClapExpressions, TuningRaisesOnlyItsVoice) {
    const Played tuned = play({69}, {bytes(expression(tuning_id, 1.0, 1))});
    EXPECT_NEAR(frequency_of(tuned.left), 440.0 * std::exp2(1.0 / 12.0), 0.5);
    EXPECT_NEAR(frequency_of(play({69}).left), 440.0, 0.5);
    // In a chord, the tuned note plays as the key a semitone up, the other as before.
    EXPECT_EQ(play({57, 69}, {bytes(expression(tuning_id, 1.0, 2))}).left, play({57, 70}).left);
    EXPECT_EQ(play({57, 69}, {bytes(expression(tuning_id, 1.0, -1, 69))}).left, play({57, 70}).left) << "by key";
}

TEST_F(ClapExpressions, VolumeAndPanOfOneVoice) {
    const Played silenced = play({57, 69}, {bytes(expression(volume_id, 0.0, 1))});
    EXPECT_EQ(silenced.left, play({69}).left);
    const Played plain = play({69});
    const Played left = play({69}, {bytes(expression(pan_id, 0.0, 1))});
    EXPECT_EQ(left.left, plain.left);
    EXPECT_TRUE(std::all_of(left.right.begin(), left.right.end(), [](float s) { return s == 0.0f; }));
    const Played louder = play({69}, {bytes(expression(volume_id, 2.0, 1))});
    double plain_peak = 0.0, louder_peak = 0.0;
    for (std::size_t i = 0; i < plain.left.size(); ++i) {
        plain_peak = std::max(plain_peak, std::fabs(static_cast<double>(plain.left[i])));
        louder_peak = std::max(louder_peak, std::fabs(static_cast<double>(louder.left[i])));
    }
    EXPECT_NEAR(louder_peak / plain_peak, 2.0, 1e-3);
}

// A note's own pressure, brightness and expression play as the MIDI that sets
// them would for a note alone: polyphonic pressure, controller 74 and controller 11.
TEST_F(ClapExpressions, PressureBrightnessAndExpressionFeedTheSlots) {
    struct Case {
        std::int32_t id;
        const char* source;
        std::uint8_t status, data1; // the MIDI that sets the source to 64/127
    };
    const Case cases[] = {{pressure_id, "key pressure", 0xA0, 69}, {brightness_id, "bright", 0xB0, 74},
                          {expression_id, "expr", 0xB0, 11}};
    set_value(param_id("Mod 1 target"), 0.0); // master volume
    set_value(param_id("Mod 1 amount"), 0.1);
    for (const Case& c : cases) {
        set_value(param_id("Mod 1 source"), step_named(param_id("Mod 1 source"), c.source));
        const Played expressed = play({69}, {bytes(expression(c.id, 64.0 / 127.0, 1))});
        const Played by_midi = play({69}, {bytes(clap_midi(0, c.status, c.data1, 64))});
        EXPECT_EQ(expressed.left, by_midi.left) << c.source;
        EXPECT_NE(expressed.left, play({69}).left) << c.source << " must change the sound";
    }
}

} // namespace
} // namespace quenmira::test
