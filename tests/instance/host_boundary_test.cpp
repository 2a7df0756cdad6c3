// The boundary rule: a call that throws answers its fallback and says why in the
// log; a call that does not throw answers its own value.
#include "instance/host_boundary.hpp"
#include "log/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace quenmira {
namespace {

// Gives each test a log of its own by pointing HOME at a temporary directory named after the
// process id for as long as the log is open. A test makes its guarded() calls, closes the log,
// then reads the file back through log_text().
class HostBoundary : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::path(::testing::TempDir()) / ("boundary-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        // Copied into a string before setenv(), which may invalidate the pointer getenv()
        // returned.
        if (const char* home = std::getenv("HOME"))
            saved_home_ = home;
        ::setenv("HOME", home_.c_str(), 1);
        ASSERT_TRUE(log::open());
    }
    void TearDown() override {
        log::close();
        ::setenv("HOME", saved_home_.c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    // A log file that does not exist reads as an empty string, so the searches in the test fail
    // rather than the read.
    std::string log_text() const {
        std::ifstream file(home_ / "tmp" / "Quenmira.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::filesystem::path home_;
    std::string saved_home_;
};

TEST_F(HostBoundary, AnswersTheCallsValueWhenNothingThrows) {
    EXPECT_EQ(guarded("answering", 0, [] { return 42; }), 42);
    int calls = 0;
    guarded("counting", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(HostBoundary, AThrownErrorAnswersTheFallbackAndIsLogged) {
    EXPECT_EQ(guarded("loading a state", -1, []() -> int { throw std::runtime_error("disk on fire"); }), -1);
    // An int is no std::exception and has no what(), so only the call's name is looked for in the
    // log.
    EXPECT_EQ(guarded("opening the editor", 7, []() -> int { throw 3; }), 7);
    guarded("closing", [] { throw std::bad_alloc(); });
    // Closed before reading, so that nothing written is still held back from the file.
    log::close();
    const std::string text = log_text();
    EXPECT_NE(text.find("loading a state: disk on fire"), std::string::npos) << text;
    EXPECT_NE(text.find("opening the editor"), std::string::npos) << text;
    EXPECT_NE(text.find("closing: std::bad_alloc"), std::string::npos) << text;
    ASSERT_TRUE(log::open()); // TearDown closes it again
}

} // namespace
} // namespace quenmira
