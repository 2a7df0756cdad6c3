// The bundle's Turtle text: numbers that read back as the same floats, and a
// manifest that lists the plug-in, its editor and any presets added to the bundle.
#include "lv2/turtle.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace quenmira::lv2;

// Checks the generated text piece by piece: numbers against their exact spelling and their value
// once parsed again, the manifest by searching for whole runs of lines.
TEST(Turtle, NumbersReadBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole values keep a ".0", while 1e-5 is written with an exponent and no decimal point. 0.33
    // has no exact float, yet its short text must still parse to the same one.
    for (const Case& c : {Case{1.0f, "1.0"}, Case{-80.0f, "-80.0"}, Case{0.33f, "0.33"}, Case{0.004f, "0.004"},
                          Case{6.0206f, "6.0206"}, Case{1e-5f, "1e-05"}, Case{20000.0f, "20000.0"}}) {
        EXPECT_EQ(turtle_number(c.value), c.text);
        EXPECT_EQ(std::strtof(turtle_number(c.value).c_str(), nullptr), c.value);
    }
}

TEST(Turtle, ManifestListsThePluginTheEditorAndTheBundlesPresets) {
    const std::string manifest =
        manifest_turtle("quenmira_lv2.so", {{"urn:trelvane:quenmira#tine-piano", "presets/tine_piano.ttl"}});
    // Each search spans the subject and the lines after it, so a type or binary listed under
    // another subject would not match.
    EXPECT_NE(manifest.find("<urn:trelvane:quenmira>\n    a lv2:Plugin ;\n    lv2:binary <quenmira_lv2.so>"),
              std::string::npos);
    EXPECT_NE(manifest.find("<urn:trelvane:quenmira#editor>\n    a ui:X11UI ;\n    lv2:binary <quenmira_lv2.so>"),
              std::string::npos);
    EXPECT_NE(manifest.find("<urn:trelvane:quenmira#tine-piano>\n    a pset:Preset ;\n"
                            "    lv2:appliesTo <urn:trelvane:quenmira> ;\n"
                            "    rdfs:seeAlso <presets/tine_piano.ttl> ."),
              std::string::npos)
        << manifest;
    // With no presets given, the manifest must hold no preset entry.
    EXPECT_EQ(manifest_turtle("quenmira_lv2.so", {}).find("pset:Preset"), std::string::npos);
}
