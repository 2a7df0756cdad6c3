// What run() reads of the event port. A host's sequence is read only as far as its
// size goes: events, objects and property values whose sizes claim more are
// skipped, and nothing past the buffer is touched (each malformed sequence sits in
// a heap block of exactly its size, so AddressSanitizer sees any read beyond it).
// And the timing of notes and tempo changes in one block.
#include "host_services/host_services.hpp"
#include "lv2/lv2_instance.hpp"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quenmira;
using namespace quenmira::test;

namespace {

constexpr std::uint32_t megabyte = 1u << 20;

// The bytes of a sequence's events, written field by field so that any size can
// be wrong; sequence() wraps them in the sequence header, sized to what is there.
class EventBytes {
public:
    EventBytes& u32(std::uint32_t value) { return raw(&value, sizeof value); }
    EventBytes& i64(std::int64_t value) { return raw(&value, sizeof value); }
    EventBytes& f32(float value) { return raw(&value, sizeof value); }
    EventBytes& bytes(std::initializer_list<std::uint8_t> values) {
        content_.insert(content_.end(), values.begin(), values.end());
        return *this;
    }
    EventBytes& pad() {
        content_.resize((content_.size() + 7) / 8 * 8, 0);
        return *this;
    }
    // An event's header: its frame, then its body atom's size and type.
    EventBytes& event(std::uint32_t type, std::uint32_t size, std::int64_t frame = 0) {
        return i64(frame).u32(size).u32(type);
    }
    // An object's body header, and a property's key and value header.
    EventBytes& object_body(std::uint32_t otype) { return u32(0).u32(otype); }
    EventBytes& property(std::uint32_t key, std::uint32_t type, std::uint32_t size) {
        return u32(key).u32(0).u32(size).u32(type);
    }

    // The sequence in a block of exactly its size: atom header, body header, events.
    std::unique_ptr<std::uint8_t[]> sequence(std::uint32_t sequence_type) const {
        const std::size_t size = sizeof(LV2_Atom_Sequence) + content_.size();
        auto block = std::make_unique<std::uint8_t[]>(size);
        const LV2_Atom_Sequence header{{static_cast<std::uint32_t>(size - sizeof(LV2_Atom)), sequence_type}, {0, 0}};
        std::memcpy(block.get(), &header, sizeof header);
        std::memcpy(block.get() + sizeof header, content_.data(), content_.size());
        return block;
    }

private:
    EventBytes& raw(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        content_.insert(content_.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<std::uint8_t> content_;
};

struct Types {
    std::uint32_t midi, object, position, beats_per_minute, float_atom, int_atom;
};

struct MalformedCase {
    const char* name;
    std::function<void(EventBytes&, const Types&)> write;
    bool audible; // the note-on ahead of the fault, if any, sounds
    double tempo; // the tempo the instance then has
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

void note_on(EventBytes& bytes, const Types& t) { bytes.event(t.midi, 3).bytes({0x90, 69, 127}).pad(); }

const MalformedCase malformed_cases[] = {
    // Well-formed controls: the written atoms are what the plug-in reads.
    {"a note-on", [](EventBytes& b, const Types& t) { note_on(b, t); }, true, default_tempo},
    {"a tempo of 90",
     [](EventBytes& b, const Types& t) {
         b.event(t.object, 28).object_body(t.position).property(t.beats_per_minute, t.float_atom, 4).f32(90.0f);
         b.pad();
     },
     false, 90.0},
    {"an empty MIDI event before a note-on",
     [](EventBytes& b, const Types& t) {
         b.event(t.midi, 0);
         note_on(b, t);
     },
     true, default_tempo},
    // Faults.
    {"an event header cut short after a note-on",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.i64(0); // the frame, and no size or type
     },
     true, default_tempo},
    {"a MIDI event whose body is missing",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.midi, 3);
     },
     true, default_tempo},
    {"a note-on whose event claims a megabyte",
     [](EventBytes& b, const Types& t) {
         b.event(t.midi, megabyte).bytes({0x90, 69, 127}).pad();
     },
     false, default_tempo},
    {"a note-on whose size wraps round when padded",
     [](EventBytes& b, const Types& t) {
         b.event(t.midi, 0xFFFFFFFF).bytes({0x90, 69, 127}).pad();
     },
     false, default_tempo},
    {"an object too small for its body header",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.object, 0);
     },
     true, default_tempo},
    {"an object claiming a megabyte past the sequence",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.object, megabyte).object_body(t.position).property(t.int_atom, t.int_atom, 4).u32(1).pad();
     },
     true, default_tempo},
    {"a property value a megabyte long, in an object claiming two",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.object, 2 * megabyte).object_body(t.position).property(t.int_atom, t.int_atom, megabyte);
         b.u32(1).pad();
     },
     true, default_tempo},
    {"a tempo value claiming a megabyte past its object",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.object, 28).object_body(t.position).property(t.beats_per_minute, t.float_atom, megabyte);
         b.f32(90.0f).pad();
     },
     true, default_tempo},
    {"a property header cut short",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.object, 16).object_body(t.position).u32(t.beats_per_minute).u32(0);
     },
     true, default_tempo},
    {"a tempo value past its object",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.object, 24).object_body(t.position).property(t.beats_per_minute, t.float_atom, 4);
     },
     true, default_tempo},
    {"a nested object larger than the one holding it",
     [](EventBytes& b, const Types& t) {
         note_on(b, t);
         b.event(t.object, 40).object_body(t.position).property(t.int_atom, t.object, 64).object_body(t.position);
         b.property(t.beats_per_minute, t.float_atom, 4).f32(90.0f).pad();
     },
     true, default_tempo},
};

bool audible(const std::array<float, 512>& samples) {
    for (const float s : samples)
        if (s != 0.0f)
            return true;
    return false;
}

bool all_finite(const std::array<float, 512>& samples) {
    for (const float s : samples)
        if (!std::isfinite(s))
            return false;
    return true;
}

} // namespace

// One test per case, so that a read past the buffer names its case.
class Lv2MalformedSequence : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Lv2MalformedSequence, IsReadOnlyAsFarAsItGoes) {
    const MalformedCase& c = GetParam();
    Lv2Instance instance;
    UridMap& urids = instance.urids();
    const Types types{urids.map(LV2_MIDI__MidiEvent),      urids.map(LV2_ATOM__Object), urids.map(LV2_TIME__Position),
                      urids.map(LV2_TIME__beatsPerMinute), urids.map(LV2_ATOM__Float),  urids.map(LV2_ATOM__Int)};
    EventBytes bytes;
    c.write(bytes, types);
    const auto sequence = bytes.sequence(urids.map(LV2_ATOM__Sequence));
    instance.connect_events(sequence.get());
    instance.fill_outputs(std::nanf(""));
    instance.run(512);
    EXPECT_TRUE(all_finite(instance.left()) && all_finite(instance.right()));
    EXPECT_EQ(audible(instance.left()), c.audible);
    EXPECT_EQ(instance.plugin().host_services().tempo(), c.tempo);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2MalformedSequence, ::testing::ValuesIn(malformed_cases),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                             std::string name;
                             bool capital = true;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += capital ? static_cast<char>(std::toupper(*c)) : *c;
                                     capital = false;
                                 } else {
                                     capital = true;
                                 }
                             }
                             return name;
                         });

// A tempo change cuts the block; what follows it keeps its own frame, and tempo
// events out of order are taken at the cut already made. Tempos of 120 bpm (the
// default) change nothing else, so each block must equal the block without them.
class Lv2EventTiming : public ::testing::Test {
protected:
    void render_both(const std::function<void(Lv2Instance&)>& events,
                     const std::function<void(Lv2Instance&)>& plain) {
        for (auto [instance, add] : {std::pair{&with_, &events}, std::pair{&without_, &plain}}) {
            instance->clear_events();
            (*add)(*instance);
            instance->fill_outputs(std::nanf(""));
            instance->run(512);
        }
    }
    void expect_same_block() {
        ASSERT_TRUE(audible(without_.left()));
        for (std::size_t i = 0; i < 512; ++i) {
            ASSERT_EQ(with_.left()[i], without_.left()[i]) << "frame " << i;
            ASSERT_EQ(with_.right()[i], without_.right()[i]) << "frame " << i;
        }
    }

    Lv2Instance with_, without_;
};

TEST_F(Lv2EventTiming, ANoteAfterAMidBlockTempoSoundsAtItsOwnFrame) {
    render_both(
        [](Lv2Instance& i) {
            i.add_tempo(100, static_cast<float>(default_tempo));
            i.add_midi(300, 0x90, 69, 127);
        },
        [](Lv2Instance& i) { i.add_midi(300, 0x90, 69, 127); });
    expect_same_block();
    std::size_t first = 0;
    while (first < 512 && with_.left()[first] == 0.0f)
        ++first;
    EXPECT_GE(first, 300u);
    EXPECT_LE(first, 300u + 16u);
}

TEST_F(Lv2EventTiming, TempoEventsOutOfOrderLoseNoAudio) {
    render_both([](Lv2Instance& i) { i.add_midi(0, 0x90, 69, 127); },
                [](Lv2Instance& i) { i.add_midi(0, 0x90, 69, 127); });
    render_both(
        [](Lv2Instance& i) {
            i.add_tempo(300, static_cast<float>(default_tempo));
            i.add_tempo(100, static_cast<float>(default_tempo));
            i.add_midi(400, 0x80, 69, 0);
        },
        [](Lv2Instance& i) { i.add_midi(400, 0x80, 69, 0); });
    expect_same_block();
    render_both([](Lv2Instance&) {}, [](Lv2Instance&) {});
    expect_same_block();
}
