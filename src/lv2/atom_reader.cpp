#include "lv2/atom_reader.hpp"

namespace quenmira::lv2 {

namespace {

// Atoms within a sequence or object start at 8-byte boundaries.
constexpr std::uint64_t padded(std::uint64_t size) { return (size + 7) / 8 * 8; }

// What an atom of `size` bytes holds after a header of `header_size`; 0 when it
// does not hold the header.
std::uint64_t after_header(std::uint32_t size, std::uint64_t header_size) {
    return size >= header_size ? size - header_size : 0;
}

// The step from an item whose whole length is `length` to the next one, or
// `remaining` (the end) when there is no room for another.
std::uint64_t step_over(std::uint64_t length, std::uint64_t remaining) {
    const std::uint64_t step = padded(length);
    return step < remaining ? step : remaining;
}

} // namespace

SequenceEvents::SequenceEvents(const LV2_Atom_Sequence& sequence)
    : next_(reinterpret_cast<const std::uint8_t*>(&sequence.body + 1)),
      remaining_(after_header(sequence.atom.size, sizeof(LV2_Atom_Sequence_Body))) {}

const LV2_Atom_Event* SequenceEvents::next() {
    if (remaining_ < sizeof(LV2_Atom_Event)) {
        remaining_ = 0;
        return nullptr;
    }
    const auto* event = reinterpret_cast<const LV2_Atom_Event*>(next_);
    const std::uint64_t length = sizeof(LV2_Atom_Event) + std::uint64_t{event->body.size};
    if (length > remaining_) {
        remaining_ = 0;
        return nullptr;
    }
    const std::uint64_t step = step_over(length, remaining_);
    next_ += step;
    remaining_ -= step;
    return event;
}

const LV2_Atom_Object_Body* object_body(const LV2_Atom& atom) {
    if (atom.size < sizeof(LV2_Atom_Object_Body)) {
        return nullptr;
    }
    return reinterpret_cast<const LV2_Atom_Object_Body*>(&atom + 1);
}

const LV2_Atom* object_property(const LV2_Atom_Object& object, LV2_URID key) {
    const auto* next = reinterpret_cast<const std::uint8_t*>(&object.body + 1);
    std::uint64_t remaining = after_header(object.atom.size, sizeof(LV2_Atom_Object_Body));
    while (remaining >= sizeof(LV2_Atom_Property_Body)) {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(next);
        const std::uint64_t length = sizeof(LV2_Atom_Property_Body) + std::uint64_t{property->value.size};
        if (length > remaining) {
            return nullptr;
        }
        if (property->key == key) {
            return &property->value;
        }
        const std::uint64_t step = step_over(length, remaining);
        next += step;
        remaining -= step;
    }
    return nullptr;
}

} // namespace quenmira::lv2
