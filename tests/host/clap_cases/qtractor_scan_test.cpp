// A host none of us wrote: Debian's Qtractor lists the CLAP plug-in through its
// own scanner program, which reads "CLAP:<path>" on its standard input.
#include "clap_fixture.hpp"

#include "parameters/parameter_catalogue.hpp"
#include "support/child_process.hpp"

#include <filesystem>

namespace quenmira::test {
namespace {

constexpr char scanner[] = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

TEST(ClapQtractor, ScannerListsQuenmiraWithItsParameters) {
    if (!std::filesystem::exists(scanner))
        GTEST_SKIP() << "Qtractor's scanner is not installed (" << scanner << ")";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build's plug-in needs the sanitizer's runtime, which Qtractor does not load";
#endif
    const std::filesystem::path home = std::filesystem::temp_directory_path() / ("quenmira-qtractor-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const std::string line = command_output("echo 'CLAP:" + built_clap_path() + "' | HOME='" + home.string() +
                                            "' QT_QPA_PLATFORM=offscreen " + scanner + " 2>/dev/null");
    std::filesystem::remove_all(home);
    // Type, name, audio ins:outs, MIDI ins:outs, parameters ins:outs, ...
    const std::string expected = "CLAP|Quenmira|0:2|1:0|" + std::to_string(parameter_count) + ":0|";
    EXPECT_EQ(line.substr(0, expected.size()), expected) << line;
    EXPECT_NE(line.find("|" + built_clap_path() + "|"), std::string::npos) << line;
}

} // namespace
} // namespace quenmira::test
