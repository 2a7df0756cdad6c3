// The first note after a sound is set up, through the loaded plug-in: whether the
// values come as parameter changes or as a program chunk, the note played at once
// is, bit for bit, the note played two seconds later, and the note played after
// another key has sounded in between.
#include "host/cases/plugin_fixture.hpp"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace quenmira::test;

namespace {

// How the note follows the set-up: at once, after two seconds of silence, or after
// two seconds in which another key sounded and ended (Metal Hit's longest release
// is 1.2 s), so that any glide had a voice to run under.
enum class Before { Nothing, Silence, AnotherNote };
constexpr int two_seconds = 5512 * 16; // in whole 16-frame chunks

// The factory sound "Metal Hit" (no noise operators): op. 1 carrying op. 2 and 3.
const std::pair<const char*, const char*> metal_hit[] = {
    {"Master volume", "4.08"},    {"Op. 1 volume", "2"},        {"Op. 1 freq ratio", "8"},
    {"Op. 1 decay time", "1.5"},  {"Op. 1 decay vol", "0"},     {"Op. 1 mod index", "3"},
    {"Op. 2 volume", "1.2"},      {"Op. 2 freq ratio", "8"},    {"Op. 2 freq free", "1.45"},
    {"Op. 2 decay time", "0.8"},  {"Op. 2 decay vol", "0"},     {"Op. 3 volume", "0.8"},
    {"Op. 3 mod out", "1"},       {"Op. 3 freq ratio", "16"},   {"Op. 3 freq free", "1.23"},
    {"Op. 3 decay time", "0.3"},  {"Op. 3 decay vol", "0"},
};

vst2::int32 index_of(TestHost& host, const std::string& parameter) {
    for (vst2::int32 i = 0; i < host.effect()->numParams; ++i)
        if (host.text(vst2::effGetParamName, i, 32) == parameter)
            return i;
    ADD_FAILURE() << "no parameter " << parameter;
    return -1;
}

void set_metal_hit(TestHost& host) {
    for (const auto& [parameter, text] : metal_hit) {
        EXPECT_EQ(host.dispatch(vst2::effString2Parameter, index_of(host, parameter), 0, const_cast<char*>(text)), 1)
            << parameter << " = " << text;
    }
}

std::string preset_chunk(TestHost& host) {
    void* data = nullptr;
    const vst2::intptr size = host.dispatch(vst2::effGetChunk, 1, 0, &data);
    return size > 0 && data != nullptr ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                                       : std::string();
}

// The note (its first 8192 frames, both channels) after the set-up.
std::vector<float> first_note(TestHost& host, Before before) {
    if (before == Before::AnotherNote) {
        host.send_midi({{0x90, 72, 100}});
        render_left(host, 4096, 512);
        host.send_midi({{0x80, 72, 0}});
    }
    if (before != Before::Nothing)
        render_left(host, two_seconds, 512);
    host.send_midi({{0x90, 60, 110}});
    std::vector<float> both;
    for (int block = 0; block < 16; ++block) {
        const StereoBlock out = host.process(512);
        both.insert(both.end(), out.left.begin(), out.left.end());
        both.insert(both.end(), out.right.begin(), out.right.end());
    }
    return both;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class FirstNote : public LoadedPlugin {
protected:
    // A fresh instance that has played silence first, as a host that starts its
    // audio before it restores a project (the first chunk's time stamp is special).
    static bool load_fresh(TestHost& host) {
        if (!host.load(built_plugin_path()) || host.effect() == nullptr)
            return false;
        host.dispatch(vst2::effOpen);
        render_left(host, 4096, 512);
        return true;
    }
};

constexpr Before every_way[] = {Before::Nothing, Before::Silence, Before::AnotherNote};

} // namespace

TEST_F(FirstNote, AfterParameterChangesIsTheNoteLater) {
    std::vector<float> notes[3];
    for (const Before before : every_way) {
        TestHost fresh;
        ASSERT_TRUE(load_fresh(fresh)) << fresh.error();
        set_metal_hit(fresh);
        notes[static_cast<int>(before)] = first_note(fresh, before);
    }
    EXPECT_TRUE(same_bits(notes[0], notes[1])) << "after silence";
    EXPECT_TRUE(same_bits(notes[0], notes[2])) << "after another note";
}

TEST_F(FirstNote, AfterLoadingAProgramChunkIsTheNoteLater) {
    set_metal_hit(host_);
    const std::string chunk = preset_chunk(host_);
    ASSERT_FALSE(chunk.empty());
    std::vector<float> notes[3];
    for (const Before before : every_way) {
        TestHost fresh;
        ASSERT_TRUE(load_fresh(fresh)) << fresh.error();
        ASSERT_EQ(fresh.dispatch(vst2::effSetChunk, 1, static_cast<vst2::intptr>(chunk.size()),
                                 const_cast<char*>(chunk.data())),
                  1);
        notes[static_cast<int>(before)] = first_note(fresh, before);
    }
    EXPECT_TRUE(same_bits(notes[0], notes[1])) << "after silence";
    EXPECT_TRUE(same_bits(notes[0], notes[2])) << "after another note";
}
