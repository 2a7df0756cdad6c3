#pragma once
// Helpers of the render tests: MIDI files built from bytes, running the built
// quenmira-render, reading WAV files and the test instrument's log.
#include "support/child_process.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quenmira::render::test_support {

using Bytes = std::vector<std::uint8_t>;

inline const std::filesystem::path kRenderProgram = QUENMIRA_BINARY_DIR "/quenmira-render";
inline const std::filesystem::path kTestInstrument = QUENMIRA_BINARY_DIR "/render_test_instrument.so";
inline const std::filesystem::path kAmsynth = "/usr/lib/vst/amsynth_vst.so";
inline const std::filesystem::path kQuenmira = QUENMIRA_PLUGIN_PATH;
inline const std::filesystem::path kDemoFolder = QUENMIRA_SOURCE_DIR "/data/demo";

Bytes vlq(std::uint32_t value);
// One MTrk chunk from raw event bytes (delta times included); End of Track is appended.
Bytes track(const Bytes& events);
Bytes midi_file(int format, int division, const std::vector<Bytes>& tracks);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes note_on(std::uint32_t delta, int key, int velocity = 100, int channel = 0);
Bytes note_off(std::uint32_t delta, int key, int channel = 0);
Bytes tempo(std::uint32_t delta, std::uint32_t microseconds_per_quarter);

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_bytes(const std::filesystem::path& path);

inline constexpr std::chrono::milliseconds kRenderDeadline{60'000 * test::sanitizer_slowdown};

struct CommandResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};
// Runs quenmira-render with these arguments and extra environment variables. With
// `interrupt_when`, sends it SIGINT as soon as that answers true (polled every 10 ms).
// A run still going after kRenderDeadline is killed and fails the test.
CommandResult run_render(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment = {},
                         const std::function<bool()>& interrupt_when = {});

struct Wav {
    int rate = 0;
    int channels = 0;
    int format = 0; // libsndfile's SF_FORMAT_* bits
    std::int64_t frames = 0;
    std::vector<float> samples; // interleaved
};
Wav read_wav(const std::filesystem::path& path);

// A fresh folder per test, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::vector<std::string> entries() const; // names of the files inside

private:
    std::filesystem::path path_;
};

// The test instrument's log, split into lines and words.
std::vector<std::vector<std::string>> read_log(const std::filesystem::path& path);

} // namespace quenmira::render::test_support
