#pragma once
// Reading the host's atoms no further than their sizes go. The sequence's own size
// is all the host vouches for: an event, object or property whose size claims more
// than what holds it is not read, and neither is anything after it (its end, where
// the next would start, is unknown). Sizes are added in 64 bits, so no claimed size
// wraps round to a small step. Nothing here allocates.
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

namespace quenmira::lv2 {

// The events of a sequence in order, each one whole within the sequence.
class SequenceEvents {
public:
    explicit SequenceEvents(const LV2_Atom_Sequence& sequence);

    // The next event, or null once the sequence holds no further whole event.
    const LV2_Atom_Event* next();

private:
    const std::uint8_t* next_;
    std::uint64_t remaining_; // bytes of the sequence from next_ on
};

// The object's body header (id and type), or null when its size does not hold one.
const LV2_Atom_Object_Body* object_body(const LV2_Atom& atom);

// The value of the object's first property with `key`, or null. Only properties
// whole within the object's size are looked at.
const LV2_Atom* object_property(const LV2_Atom_Object& object, LV2_URID key);

} // namespace quenmira::lv2
