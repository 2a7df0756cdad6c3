#pragma once
// The factory sound set of data/factory for the tests: the .sound files read as a
// host would apply them, and the plug-in loaded in the test host with the factory
// bank, playing notes and chords of one program at a time.
#include "host/test_host.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quenmira::render::factory {

inline const std::filesystem::path kFactory = QUENMIRA_SOURCE_DIR "/data/factory";
inline const std::filesystem::path kBankFile = kFactory / "factory.fxb";
inline constexpr int kSoundCount = 32;

// One line of a .sound file: a parameter set from text, or from its normalised
// value together with the text the plug-in shows for it.
struct Setting {
    bool from_text = true;
    std::string parameter;
    std::string value;
    std::string shown;
};

struct Sound {
    std::string stem; // "01-tine-piano"
    std::string name;
    std::string group;
    std::vector<Setting> settings;

    int number() const { return std::stoi(stem.substr(0, 2)); } // 1 to 32
    bool is_bass() const { return group == "basses"; }
};

Sound read_sound(const std::filesystem::path& path);
// Every .sound file, in program order.
const std::vector<Sound>& factory_sounds();
// The chunk of data/factory/factory.fxb.
std::vector<std::uint8_t> bank_chunk();

// Stereo samples of one render.
struct Stereo {
    std::vector<float> left, right;
    std::vector<float> mono() const; // (left + right) / 2
    double peak() const;
};

// A plug-in instance in the test host, its log in a private home folder, at 120 bpm
// with a fixed noise seed, so that two renders of the same thing are the same.
class Instance {
public:
    explicit Instance(const std::filesystem::path& home, double rate = 44100.0);

    test::TestHost& host() { return host_; }
    int index_of(const std::string& parameter) const;
    // Sets a parameter from its text, as typed into a host; false when refused.
    bool set_text(const std::string& parameter, const std::string& text);
    std::string shown(const std::string& parameter);
    void select(int program) { host_.dispatch(vst2::effSetProgram, 0, program); }
    std::string program_name() { return host_.text(vst2::effGetProgramName, 0, 64); }
    std::vector<float> values();
    void load_chunk(const std::vector<std::uint8_t>& chunk, bool program);
    // Controller `number` (mod wheel 1 ...) set to `value`, taking effect at once.
    void controller(int number, int value);
    // The keys struck together at `velocity` from the start of a block, held for
    // `held` seconds, then released and rendered for `tail` seconds more. Afterwards
    // every voice is silenced and the controllers are reset, so the next call starts
    // afresh.
    Stereo play(const std::vector<int>& keys, int velocity, double held, double tail);
    double rate() const { return rate_; }

private:
    Stereo render(int frames);

    test::TestHost host_;
    double rate_;
    std::map<std::string, int> index_of_;
};

} // namespace quenmira::render::factory
