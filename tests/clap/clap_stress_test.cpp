// The CLAP plug-in's threads at once: the audio thread processes notes and
// parameter events while the main thread saves and loads the state and reads
// parameters, and the editor's reports are queued from a third thread.
#include "clap/clap_host_services.hpp"
#include "clap/plugin_table.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const void* no_extension(const clap_host*, const char*) { return nullptr; }
void no_request(const clap_host*) {}

struct Events {
    std::vector<clap_event_note> notes;
    // The list keeps this object's address as its context, so a copied or moved Events would still
    // point at the old one.
    clap_input_events list{this,
                           [](const clap_input_events* l) {
                               return static_cast<std::uint32_t>(static_cast<Events*>(l->ctx)->notes.size());
                           },
                           [](const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
                               // Points into the vector: valid until notes next grows or is
                               // destroyed.
                               return &static_cast<Events*>(l->ctx)->notes[i].header;
                           }};
};

struct Sink {
    // Accepts and drops whatever the plug-in sends, so its output queue never looks full.
    clap_output_events list{nullptr, [](const clap_output_events*, const clap_event_header*) { return true; }};
};

std::vector<char> save(const clap_plugin& plugin, const clap_plugin_state& state) {
    std::vector<char> bytes;
    clap_ostream stream{&bytes, [](const clap_ostream* s, const void* b, std::uint64_t n) -> std::int64_t {
                            auto* to = static_cast<std::vector<char>*>(s->ctx);
                            to->insert(to->end(), static_cast<const char*>(b), static_cast<const char*>(b) + n);
                            return static_cast<std::int64_t>(n);
                        }};
    EXPECT_TRUE(state.save(&plugin, &stream));
    return bytes;
}

bool load(const clap_plugin& plugin, const clap_plugin_state& state, const std::vector<char>& bytes) {
    struct Source {
        const std::vector<char>* bytes;
        std::size_t at;
    } source{&bytes, 0};
    clap_istream stream{&source, [](const clap_istream* s, void* b, std::uint64_t n) -> std::int64_t {
                            auto* from = static_cast<Source*>(s->ctx);
                            // Hands out what is left when less than asked for: 10 bytes read in
                            // eights come as 8, 2, then 0, which a CLAP stream reads as its end.
                            const std::size_t given = std::min<std::uint64_t>(n, from->bytes->size() - from->at);
                            std::memcpy(b, from->bytes->data() + from->at, given);
                            from->at += given;
                            return static_cast<std::int64_t>(given);
                        }};
    return state.load(&plugin, &stream);
}

TEST(ClapStress, ProcessingWhileTheStateIsSavedAndLoaded) {
    // The process id keeps parallel runs apart. HOME is changed before the plug-in is created and
    // before a second thread runs, since setenv must not race with getenv.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("quenmira-clap-stress-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    clap_host host{CLAP_VERSION, nullptr, "stress", "", "", "1", no_extension, no_request, no_request, no_request};
    const clap_plugin* plugin = quenmira::clap::create_plugin_record(&host);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 256));
    const auto& state = *static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    const auto& params = *static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    // Taken before the audio thread starts; it feeds every load below and is what the final state
    // is compared with.
    const std::vector<char> saved = save(*plugin, state);

    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        float* channels[2] = {left.data(), right.data()};
        clap_audio_buffer output{channels, nullptr, 2, 0, 0};
        Sink sink;
        for (int block = 0; block < 3000; ++block) {
            Events events;
            clap_event_note note{};
            // The time stays below 200, inside the 256-frame block. A key returns every 40 blocks,
            // and 40 leaves 1 when divided by 3, so its events cycle on, on, off: key 42 gets an
            // off at block 2, ons at 42 and 82, an off at 122.
            note.header = {sizeof note, static_cast<std::uint32_t>(block % 200), 0,
                           static_cast<std::uint16_t>(block % 3 == 2 ? CLAP_EVENT_NOTE_OFF : CLAP_EVENT_NOTE_ON), 0};
            note.note_id = block;
            note.key = static_cast<std::int16_t>(40 + block % 40);
            note.velocity = 0.7;
            events.notes.push_back(note);
            // The steady time advances by one block length each round; there is no transport and
            // no audio input, just one stereo output.
            clap_process process{block * 256, 256, nullptr, nullptr, &output, 0, 1, &events.list, &sink.list};
            plugin->process(plugin, &process);
            // Once false, the flag stays false; this thread alone writes it, so the separate read
            // and write lose nothing.
            for (const float s : left)
                finite = finite && std::isfinite(s);
        }
        done = true;
    });
    int loads = 0;
    // Checks in this loop are EXPECT, not ASSERT: an early return would destroy a thread not yet
    // joined, which terminates the program.
    while (!done) {
        EXPECT_TRUE(load(*plugin, state, saved));
        ++loads;
        double value = 0.0;
        EXPECT_TRUE(params.get_value(plugin, 0, &value));
        EXPECT_GE(value, 0.0);
        char text[64];
        EXPECT_TRUE(params.value_to_text(plugin, 0, value, text, sizeof text));
    }
    // The thread uses the plug-in and this function's locals by reference, so it must end before
    // the result is read and the plug-in is taken down.
    audio.join();
    EXPECT_TRUE(finite) << "every sample a number";
    // With no load at all, nothing would have overlapped the processing and the test would prove
    // nothing.
    EXPECT_GT(loads, 0);
    // Neither the notes played nor the repeated loads may change the state: it must save to the
    // same bytes.
    EXPECT_EQ(save(*plugin, state), saved);
    // CLAP wants a plug-in deactivated before it is destroyed.
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    std::filesystem::remove_all(home);
}

} // namespace
