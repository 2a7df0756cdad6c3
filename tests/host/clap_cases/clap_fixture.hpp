/*
 * Gives each CLAP test a freshly created plug-in with its own HOME, and renders timed events
 * through it block by block. SetUp prepares the directory before the module is loaded, and
 * TearDown unloads the module before deleting it. The parameter and seed helpers reach the plug-in
 * through its extensions. For longer renders, TimedEvents stores events under stream frames;
 * render_clap turns these into times within a block and records the frames of the output events.
 * It walks the list once, so events must be added in ascending order of frame.
 */
#pragma once
// A created quenmira.clap instance with a private home directory.
#include "clap/quenmira_extensions.hpp"
#include "host/clap_test_host.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quenmira::test {

class ClapPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one process.
        home_ = std::filesystem::temp_directory_path() /
                ("quenmira-clap-home-" + std::to_string(::getpid()) + "-" + std::to_string(++instance_));
        std::filesystem::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ASSERT_TRUE(host_.load(built_clap_path())) << host_.error();
        ASSERT_TRUE(host_.create("com.trelvane.quenmira")) << host_.error();
    }
    void TearDown() override {
        // Unloading comes first, so the directory still exists for anything the plug-in does in it
        // while closing.
        host_.unload();
        std::filesystem::remove_all(home_);
    }

    void set_noise_seed(std::uint64_t seed) {
        const auto* noise = host_.extension<quenmira_plugin_noise_seed>(QUENMIRA_EXT_NOISE_SEED);
        ASSERT_NE(noise, nullptr);
        noise->set(&host_.plugin(), seed);
    }
    const clap_plugin_params& params() {
        const auto* found = host_.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // The id of the parameter the host shows under `name`.
    clap_id param_id(const std::string& name) {
        // Takes the first parameter with this name; an unknown name fails the test and yields
        // CLAP_INVALID_ID.
        clap_param_info info{};
        for (std::uint32_t i = 0; i < params().count(&host_.plugin()); ++i)
            if (params().get_info(&host_.plugin(), i, &info) && name == info.name)
                return info.id;
        ADD_FAILURE() << "no parameter " << name;
        return CLAP_INVALID_ID;
    }
    double value(clap_id id) {
        double plain = -1.0;
        EXPECT_TRUE(params().get_value(&host_.plugin(), id, &plain));
        return plain;
    }

    ClapTestHost host_;
    std::filesystem::path home_;
    static inline int instance_ = 0;
};

// A timed list of events for a render over several blocks: each goes to the block
// holding its frame.
struct TimedEvents {
    std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>> events; // stream frame, bytes
    template <class Event>
    void add(std::uint64_t frame, Event event) {
        // Whole 64-bit words, rounded up, keep the copy aligned for events that hold doubles or
        // pointers: 20 bytes take 27 / 8 = 3 words. Only the struct is copied, so data it points
        // to must outlive the render.
        std::vector<std::uint64_t> bytes((sizeof event + 7) / 8);
        std::memcpy(bytes.data(), &event, sizeof event);
        events.emplace_back(frame, std::move(bytes));
    }
};

struct Rendered {
    std::vector<float> left, right;
    ClapEventList out; // every output event, its time made a stream frame
    // Entry i belongs to out.at(i): the start of its block plus the event's time within that
    // block.
    std::vector<std::uint64_t> out_frames;
};

// Renders `frames` in blocks of `block` frames, events placed in their blocks.
inline Rendered render_clap(ClapTestHost& host, std::uint64_t frames, std::uint32_t block, const TimedEvents& timed) {
    Rendered rendered;
    std::size_t next = 0;
    for (std::uint64_t start = 0; start < frames; start += block) {
        // The last block may be shorter: 1000 frames in blocks of 512 render as 512 and 488.
        // `block` must not be 0, or the loop would not advance.
        const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, frames - start));
        ClapEventList events;
        // An event exactly at the end of a block goes to the next one, and one at or beyond
        // `frames` is not sent. With blocks of 512, frame 600 lands in the second at time 88.
        while (next < timed.events.size() && timed.events[next].first < start + length) {
            // A copy, since the time is overwritten and `timed` must stay usable for another
            // render.
            std::vector<std::uint64_t> bytes = timed.events[next].second;
            auto* header = reinterpret_cast<clap_event_header*>(bytes.data());
            header->time = static_cast<std::uint32_t>(timed.events[next].first - start);
            events.add(*header);
            ++next;
        }
        ClapBlock out = host.process(length, events);
        rendered.left.insert(rendered.left.end(), out.left.begin(), out.left.end());
        rendered.right.insert(rendered.right.end(), out.right.begin(), out.right.end());
        for (std::size_t i = 0; i < out.out.size(); ++i) {
            rendered.out.add(out.out.at(i));
            rendered.out_frames.push_back(start + out.out.at(i).time);
        }
    }
    return rendered;
}

} // namespace quenmira::test
