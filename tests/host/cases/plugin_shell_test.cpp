// The plug-in as a host sees it: identity, flags, dispatcher replies, log file.
#include "host/cases/plugin_fixture.hpp"
#include "host/test_host.hpp"
#include "host/x11_parent_window.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <cctype>
#include <sstream>

using namespace quenmira::test;
namespace fs = std::filesystem;

namespace {

// Loads the plug-in but does not send effOpen, unlike LoadedPlugin, so a test can prepare the home
// directory first and then open it itself. The directory is named by process id alone: tests in
// one process reuse the path, and TearDown has to empty it between them.
class PluginShell : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("quenmira-home-" + std::to_string(::getpid()));
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ASSERT_TRUE(host_.load(built_plugin_path())) << host_.error();
        ASSERT_NE(host_.effect(), nullptr);
    }
    void TearDown() override {
        host_.unload();
        fs::remove_all(home_);
    }

    TestHost host_;
    fs::path home_;
};

// A missing file reads as an empty string, so callers check the content before they index into it.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

// No effOpen is sent here: the record has to be complete as soon as the entry point returns it.
TEST_F(PluginShell, RecordDescribesAStereoSynthWithChunksAndEditor) {
    const vst2::AEffect& effect = *host_.effect();
    EXPECT_EQ(effect.magic, vst2::kEffectMagic);
    EXPECT_EQ(effect.uniqueID, 0x55B6E16F);
    EXPECT_EQ(effect.version, 51);
    EXPECT_EQ(effect.numPrograms, 128);
    EXPECT_EQ(effect.numParams, 151);
    EXPECT_EQ(effect.numInputs, 0);
    EXPECT_EQ(effect.numOutputs, 2);
    EXPECT_EQ(effect.initialDelay, 0);
    // 0x131 is 0x100 + 0x20 + 0x10 + 0x01: synth, program chunks, replacing processing and editor.
    // The two checks after it follow from this value, but name the flag if one of them is ever
    // set.
    EXPECT_EQ(effect.flags, 0x131);
    EXPECT_EQ(effect.flags & vst2::effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ(effect.flags & vst2::effFlagsNoSoundInStop, 0);
    EXPECT_NE(effect.processReplacing, nullptr);
    EXPECT_NE(effect.setParameter, nullptr);
    EXPECT_NE(effect.getParameter, nullptr);
    EXPECT_EQ(effect.resvd1, 0);
    EXPECT_EQ(effect.resvd2, 0);
}

TEST_F(PluginShell, NumericRepliesOfTheDispatcher) {
    struct Case {
        vst2::int32 opcode;
        vst2::intptr expected;
    };
    // In the VST 2.4 interface category 2 is a synth and a tail size of 1 means no tail, whereas 0
    // would mean that the question is not supported. The bare numbers are opcodes that must get
    // the default reply 0, including values far outside the opcode range.
    const Case cases[] = {
        {vst2::effGetVendorVersion, 51},
        {vst2::effGetVstVersion, 2400},
        {vst2::effGetPlugCategory, 2},
        {vst2::effGetTailSize, 1},
        {vst2::effGetNumMidiInputChannels, 0},
        {vst2::effGetNumMidiOutputChannels, 0},
        {vst2::effVendorSpecific, 0},
        {vst2::effGetInputProperties, 0},
        {9, 0},
        {16, 0},
        {22, 0},
        {28, 0},
        {44, 0},
        {53, 0},
        {70, 0},
        {77, 0},
        {1000, 0},
        {-5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_.dispatch(c.opcode), c.expected) << "opcode " << c.opcode;
}

TEST_F(PluginShell, InformationTextsAndTheirTruncation) {
    EXPECT_EQ(host_.text(vst2::effGetEffectName), "Quenmira");
    EXPECT_EQ(host_.text(vst2::effGetProductString), "Quenmira");
    EXPECT_EQ(host_.text(vst2::effGetVendorString), "Trelvane");
    EXPECT_EQ(host_.dispatch(vst2::effGetEffectName, 0, 0, nullptr), 0) << "a null buffer is not written";
}

// In this interface 1 means yes, -1 means no and 0 means don't know, so abilities that are not
// offered are expected to give 0. The entry with a trailing X shows that the whole string has to
// match, not just its beginning.
TEST_F(PluginShell, CanDoNeverAnswersNo) {
    struct Case {
        const char* text;
        vst2::intptr expected;
    };
    const Case cases[] = {
        {"sendVstEvents", 1},
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 1},
        {"sendVstMidiEvent", 0},
        {"offline", 0},
        {"", 0},
        {"receiveVstEventsX", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_.dispatch(vst2::effCanDo, 0, 0, const_cast<char*>(c.text)), c.expected) << c.text;
    EXPECT_EQ(host_.dispatch(vst2::effCanDo, 0, 0, nullptr), 0);
}

TEST_F(PluginShell, EditorRectangleStaysValidAfterTheCall) {
    // Without a display the editor's scale is 1; the window tests running
    // meanwhile may change the shared X server's.
    struct NoDisplay {
        // Copied into a string because the pointer from getenv may not survive unsetenv. Member
        // initialisers run before the constructor body, so the value is saved before the variable
        // is removed.
        std::string saved = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        NoDisplay() { ::unsetenv("DISPLAY"); }
        // The destructor puts the display back even when a fatal assertion leaves the test early.
        ~NoDisplay() {
            if (!saved.empty())
                ::setenv("DISPLAY", saved.c_str(), 1);
        }
    } no_display;
    // The plug-in stores the address of its own rectangle here. The host neither allocates nor
    // frees it.
    const vst2::ERect* rect = nullptr;
    EXPECT_EQ(host_.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    // Another call comes in between, so that a rectangle kept in short-lived storage would have a
    // chance to change before it is read.
    host_.dispatch(vst2::effGetVendorVersion);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 812);
    EXPECT_EQ(rect->right, 924);
    EXPECT_EQ(host_.dispatch(vst2::effEditGetRect, 0, 0, nullptr), 0);
}

TEST_F(PluginShell, OutputPinsAreLabelledAndActive) {
    for (vst2::int32 pin = 0; pin < 2; ++pin) {
        vst2::VstPinProperties properties{};
        // Filling the structure with 0x7f removes every zero byte, so the terminators and flags
        // read below must come from the plug-in.
        std::memset(&properties, 0x7f, sizeof properties);
        // The expected reply is 0 even for a valid pin, so success shows in the filled structure
        // and not in the return value.
        EXPECT_EQ(host_.dispatch(vst2::effGetOutputProperties, pin, 0, &properties), 0);
        EXPECT_EQ(std::string(properties.label), "Output channel " + std::to_string(pin));
        EXPECT_EQ(std::string(properties.shortLabel), "Out " + std::to_string(pin));
        EXPECT_EQ(properties.flags, vst2::kVstPinIsActive);
        EXPECT_EQ(properties.arrangementType, vst2::kSpeakerArrUserDefined);
    }
    // Pin 2 is one past the two outputs. This structure starts zeroed, so an empty label means
    // that nothing was written.
    vst2::VstPinProperties untouched{};
    host_.dispatch(vst2::effGetOutputProperties, 2, 0, &untouched);
    EXPECT_EQ(untouched.label[0], '\0');
    EXPECT_EQ(host_.dispatch(vst2::effGetOutputProperties, 0, 0, nullptr), 0);
}

TEST_F(PluginShell, OpenWritesInitToTheLogInTheHomeDirectory) {
    host_.dispatch(vst2::effOpen);
    const std::string log = read_file(home_ / "tmp" / "Quenmira.log");
    // One line: the time of day "%H:%M:%S", the level, the message.
    ASSERT_GE(log.size(), 9u) << log;
    // These are the digit positions of HH:MM:SS, with the colons at 2 and 5. The size check above
    // has to come first so that the indexing stays in range, and the cast matters because isdigit
    // is undefined for negative char values.
    for (const std::size_t digit : {0, 1, 3, 4, 6, 7})
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(log[digit]))) << log;
    EXPECT_EQ(log[2], ':');
    EXPECT_EQ(log[5], ':');
    EXPECT_NE(log.find("info"), std::string::npos) << log;
    // "init", then the generator the engine plays with.
    const std::size_t first_line_end = log.find('\n');
    ASSERT_NE(first_line_end, std::string::npos) << log;
    // Starting four characters before the newline and taking five covers exactly "init" and the
    // line end, so the message must be the last thing on its line.
    EXPECT_EQ(log.substr(first_line_end - 4, 5), "init\n") << log;
    // The search starts at the end of the first line, so the generator entry has to come after
    // "init".
    EXPECT_NE(log.find("[info] generator ", first_line_end), std::string::npos) << log;
}

TEST_F(PluginShell, LogIsTruncatedOnEveryOpen) {
    fs::create_directories(home_ / "tmp");
    // The temporary stream closes at the end of this statement, so the old text is in the file
    // before effOpen runs.
    std::ofstream(home_ / "tmp" / "Quenmira.log") << "an old session\n";
    host_.dispatch(vst2::effOpen);
    const std::string log = read_file(home_ / "tmp" / "Quenmira.log");
    EXPECT_EQ(log.find("an old session"), std::string::npos);
    EXPECT_NE(log.find("init"), std::string::npos);
}

// Whatever sits where the log goes, effOpen returns at once and the plug-in plays;
// only a regular file (or none) becomes the log.
TEST_F(PluginShell, OpenNeverWaitsForALogThatIsNotARegularFile) {
    const fs::path log = home_ / "tmp" / "Quenmira.log";
    // Pairs a label for failure messages with a function that creates the obstacle and returns
    // false if it could not.
    struct StandIn {
        const char* name;
        std::function<bool()> make;
    };
    const StandIn stand_ins[] = {
        {"a FIFO", [&] { return ::mkfifo(log.c_str(), 0644) == 0; }},
        {"a folder", [&] { return fs::create_directory(log); }},
        {"a link to a FIFO",
         [&] {
             return ::mkfifo((home_ / "fifo").c_str(), 0644) == 0 &&
                    ::symlink((home_ / "fifo").c_str(), log.c_str()) == 0;
         }},
        {"a link to the terminal", [&] { return ::symlink("/dev/tty", log.c_str()) == 0; }},
    };
    for (const StandIn& stand_in : stand_ins) {
        SCOPED_TRACE(stand_in.name);
        // Clears the previous round. Links are removed without being followed, and the FIFO one of
        // them points to lies outside tmp, so it needs a removal of its own.
        fs::remove_all(home_ / "tmp");
        fs::remove(home_ / "fifo");
        fs::create_directories(home_ / "tmp");
        ASSERT_TRUE(stand_in.make());
        // symlink_status describes the entry itself and not its target, so a link replaced by a
        // regular file would be noticed below.
        const fs::file_status before = fs::symlink_status(log);
        TestHost host;
        ASSERT_TRUE(host.load(built_plugin_path()));
        // Opening a FIFO for writing normally waits until a reader appears. The call runs on
        // another thread so that such a wait becomes a failure after five seconds and does not
        // hang the test program.
        auto opened = std::async(std::launch::async, [&] { return host.dispatch(vst2::effOpen); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked open go, so the test can end, and fail.
            const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
            // The reader must stay open until effOpen has returned, because it is the other end
            // that a blocked writer is waiting for.
            opened.wait();
            ::close(reader);
            FAIL() << "effOpen blocked on " << log;
        }
        EXPECT_EQ(opened.get(), 0);
        EXPECT_EQ(fs::symlink_status(log).type(), before.type()) << "left as it was";
        EXPECT_EQ(host.process(64).left.size(), 64u);
        // A note-on for A4 at full velocity. The 2048 frames rendered next are four blocks of 512,
        // and one sample above 0.01 is enough to count as sound.
        host.send_midi({{0x90, 69, 127, 0}});
        const std::vector<float> note = render_left(host, 2048, 512);
        EXPECT_GT(*std::max_element(note.begin(), note.end()), 0.01f) << "a note sounds";
    }
}

TEST(PluginEntry, HostWithoutVersionGetsNoPlugin) {
    TestHost host;
    // Set before load, because the plug-in asks for the version while its entry point is running.
    host.set_version_reply(0);
    ASSERT_TRUE(host.load(built_plugin_path())) << host.error();
    // A refused host is not a load error: load still succeeds, and the refusal shows as a null
    // effect.
    EXPECT_EQ(host.effect(), nullptr);
    ASSERT_FALSE(host.calls_of(vst2::audioMasterVersion).empty());
}

TEST(PluginEntry, AsksForTheVersionFirst) {
    TestHost host;
    ASSERT_TRUE(host.load(built_plugin_path()));
    const auto calls = host.calls();
    ASSERT_FALSE(calls.empty());
    // The order matters, not just the presence of the call: the version request must come before
    // anything else the plug-in asks of the host.
    EXPECT_EQ(calls.front().opcode, vst2::audioMasterVersion);
    EXPECT_EQ(calls.front().index, 0);
    EXPECT_EQ(calls.front().value, 0);
}

// With no usable home directory the plug-in still loads, opens and plays.
TEST(PluginEntry, RunsWithoutAWritableHome) {
    // The first three cannot serve as a home for different reasons: a kernel file system that
    // takes no new folders, a device in place of a folder, and a path whose parent does not exist.
    for (const char* home : {"/proc", "/dev/null", "/nonexistent/quenmira", ""}) {
        ::setenv("HOME", home, 1);
        TestHost host;
        ASSERT_TRUE(host.load(built_plugin_path())) << home;
        ASSERT_NE(host.effect(), nullptr) << home;
        EXPECT_EQ(host.dispatch(vst2::effOpen), 0) << home;
        host.process(64);
        EXPECT_EQ(host.dispatch(vst2::effGetVendorVersion), 51) << home;
    }
    ::unsetenv("HOME");
    // HOME is now absent altogether, a separate case because getenv then returns null. It stays
    // unset after this test, which the fixtures tolerate because they set it themselves.
    TestHost host;
    ASSERT_TRUE(host.load(built_plugin_path()));
    ASSERT_NE(host.effect(), nullptr);
    EXPECT_EQ(host.dispatch(vst2::effOpen), 0);
}

TEST(PluginBinary, ExportsOnlyTheTwoEntryPoints) {
    // For a defined symbol nm prints address, type and name, so awk keeps the third column. Any
    // helper function that becomes visible adds a line and fails the comparison.
    const std::string symbols =
        command_output("nm -D --defined-only '" + built_plugin_path() + "' | awk '{print $3}' | sort");
    EXPECT_EQ(symbols, "VSTPluginMain\nmain_macho\n");
}

TEST(PluginBinary, BothEntryPointsBuildAPlugin) {
    // Kept mapped: the test process ends soon anyway, and a leak report can then
    // name the library's code.
    void* library = dlopen(built_plugin_path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr);
    // A minimal host callback. It captures nothing, so it converts to the plain function pointer
    // the entry point takes, and it must answer the version request because the plug-in returns
    // null to a host that reports 0.
    const auto host = [](vst2::AEffect*, vst2::int32 opcode, vst2::int32, vst2::intptr, void*,
                         float) -> vst2::intptr { return opcode == vst2::audioMasterVersion ? 2400 : 0; };
    for (const char* entry : {"VSTPluginMain", "main_macho"}) {
        auto create = reinterpret_cast<vst2::VSTPluginMainProc>(dlsym(library, entry));
        ASSERT_NE(create, nullptr) << entry;
        vst2::AEffect* effect = create(host);
        ASSERT_NE(effect, nullptr) << entry;
        EXPECT_EQ(effect->magic, vst2::kEffectMagic) << entry;
        EXPECT_EQ(effect->uniqueID, 0x55B6E16F) << entry;
        // The plug-in created the record, so it is closed through its own dispatcher, and the
        // pointer is not used after that.
        effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    }
    // Because of RTLD_NODELETE this gives up the handle but leaves the code mapped.
    dlclose(library);
}
