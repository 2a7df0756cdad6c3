// What a host finds when it scans quenmira.clap: the entry, the factory, the
// descriptor, the extensions and the ports.
#include "clap_fixture.hpp"

#include "support/child_process.hpp"

#include <set>
#include <string_view>

namespace quenmira::test {
namespace {

// Inspects the built library as a scanning host would, from the outside in. The dynamic symbol
// table comes first, read with nm, then the factory and its descriptor through a ClapTestHost that
// each test loads itself. The ClapScan tests go on with the plug-in ClapPluginTest holds in host_,
// asking it for extensions and reading ports, latency, voices and render modes from them. A count
// is asserted before an index is used, so a wrong count ends the test before a bad read.
TEST(ClapEntry, ExportsOnlyClapEntry) {
    // The whole output is compared, so a second exported symbol adds a line and fails.
    // --defined-only leaves out the symbols the library imports, and awk keeps the name column.
    EXPECT_EQ(command_output("nm -D --defined-only '" + built_clap_path() + "' | awk '{print $3}' | sort"),
              "clap_entry\n");
}

TEST(ClapEntry, FactoryDescribesOneInstrument) {
    ClapTestHost host;
    ASSERT_TRUE(host.load(built_clap_path())) << host.error();
    const clap_plugin_factory& factory = host.factory();
    ASSERT_EQ(factory.get_plugin_count(&factory), 1u);
    // Index 1 is one past the last descriptor and has to give null.
    EXPECT_EQ(factory.get_plugin_descriptor(&factory, 1), nullptr);
    const clap_plugin_descriptor* descriptor = factory.get_plugin_descriptor(&factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(descriptor->clap_version));
    EXPECT_STREQ(descriptor->id, "com.trelvane.quenmira");
    EXPECT_STREQ(descriptor->name, "Quenmira");
    EXPECT_STREQ(descriptor->vendor, "Trelvane");
    EXPECT_STRNE(descriptor->version, "");
    // The array ends with a null pointer. Copying into strings makes the comparison one of text
    // instead of addresses, and the order counts too.
    std::vector<std::string> features;
    for (const char* const* feature = descriptor->features; *feature != nullptr; ++feature)
        features.emplace_back(*feature);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
}

TEST(ClapEntry, UnknownFactoriesAndIdsAreRefused) {
    ClapTestHost host;
    ASSERT_TRUE(host.load(built_clap_path())) << host.error();
    // The refused id must leave the host usable, as the next line creates the real plug-in on it.
    EXPECT_FALSE(host.create("com.trelvane.other"));
    EXPECT_TRUE(host.create("com.trelvane.quenmira")) << host.error();
    // CLAP forbids host callbacks while the factory creates a plug-in; they are allowed from init
    // on.
    EXPECT_FALSE(host.called_host_during_create());
}

class ClapScan : public ClapPluginTest {};

TEST_F(ClapScan, OffersTheExtensionsAnInstrumentNeeds) {
    for (const char* id : {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY,
                           CLAP_EXT_TAIL, CLAP_EXT_VOICE_INFO, CLAP_EXT_RENDER, QUENMIRA_EXT_NOISE_SEED})
        EXPECT_NE(host_.plugin().get_extension(&host_.plugin(), id), nullptr) << id;
    EXPECT_EQ(host_.plugin().get_extension(&host_.plugin(), "clap.unknown"), nullptr);
    EXPECT_EQ(host_.plugin().get_extension(&host_.plugin(), nullptr), nullptr);
}

TEST_F(ClapScan, OneStereoOutputAndOneNoteInput) {
    const auto* audio = host_.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    EXPECT_EQ(audio->count(&host_.plugin(), true), 0u);
    ASSERT_EQ(audio->count(&host_.plugin(), false), 1u);
    clap_audio_port_info port{};
    ASSERT_TRUE(audio->get(&host_.plugin(), 0, false, &port));
    EXPECT_EQ(port.channel_count, 2u);
    // Masked, so further flags on the port do not fail the test.
    EXPECT_EQ(port.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_STREQ(port.port_type, "stereo");
    // With no input port there is nothing to process in place.
    EXPECT_EQ(port.in_place_pair, CLAP_INVALID_ID);
    EXPECT_FALSE(audio->get(&host_.plugin(), 1, false, &port));
    EXPECT_FALSE(audio->get(&host_.plugin(), 0, true, &port));

    const auto* notes = host_.extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    EXPECT_EQ(notes->count(&host_.plugin(), false), 0u);
    ASSERT_EQ(notes->count(&host_.plugin(), true), 1u);
    clap_note_port_info note_port{};
    ASSERT_TRUE(notes->get(&host_.plugin(), 0, true, &note_port));
    // Compared as a whole mask: a dialect added to the port has to be added here.
    EXPECT_EQ(note_port.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(note_port.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);
}

TEST_F(ClapScan, LatencyZeroAndAllVoices) {
    const auto* latency = host_.extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    // CLAP lets a host ask for the latency only while the plug-in is active or being activated.
    ASSERT_TRUE(host_.activate(48000, 1, 512));
    EXPECT_EQ(latency->get(&host_.plugin()), 0u);
    clap_voice_info info{};
    ASSERT_TRUE(host_.extension<clap_plugin_voice_info>(CLAP_EXT_VOICE_INFO)->get(&host_.plugin(), &info));
    EXPECT_EQ(info.voice_count, 128u);
    EXPECT_EQ(info.voice_capacity, 128u);
    const auto* render = host_.extension<clap_plugin_render>(CLAP_EXT_RENDER);
    EXPECT_FALSE(render->has_hard_realtime_requirement(&host_.plugin()));
    EXPECT_TRUE(render->set(&host_.plugin(), CLAP_RENDER_OFFLINE));
    // 7 is neither of CLAP's render modes, realtime 0 and offline 1.
    EXPECT_FALSE(render->set(&host_.plugin(), 7));
}

TEST_F(ClapScan, RefusesRatesTheEngineCannotPlay) {
    // A refused activation must leave the plug-in inactive but able to take the valid rate next.
    EXPECT_FALSE(host_.activate(0.0, 1, 512));
    EXPECT_TRUE(host_.activate(96000.0, 1, 512));
}

} // namespace
} // namespace quenmira::test
