/*
 * Maps a parameter's address to the sentence that explains it to a reader. The address's group
 * picks one of three helpers, and the helper's switch on the row picks the text. An empty view
 * means that there is no text for that address. All texts are string literals, so the returned
 * views stay valid for the life of the program and need no owner.
 */
#include "parameter_table.hpp"

namespace quenmira::manual {

namespace {

// The rows are bare numbers here, not enumerators as in the two helpers below, so the compiler
// can't notice a master row that moves: its text has to be moved by hand. Rows from 2 up give an
// empty view.
std::string_view master_meaning(std::size_t row) {
    switch (row) {
    case 0: return "Overall level of the instrument, after every operator.";
    case 1: return "Pitch of key A4 (69); every key and every operator's frequency follows it.";
    default: return {};
    }
}

// The switch has no default on purpose of coverage: a compiler that checks enum switches can then
// warn about an enumerator without a case. Adding a default would silence that.
std::string_view operator_meaning(OperatorRow row) {
    switch (row) {
    case OperatorRow::Volume:
        return "Level of the operator: how loud it is at the output and how strongly it modulates its target.";
    case OperatorRow::Panning:
        return "Where the operator sits in the stereo image; it also spreads its modulation across the channels.";
    case OperatorRow::WaveType:
        return "Sine, or noise (noise ignores modulation, mod index and feedback).";
    case OperatorRow::Additive:
        return "Share of the operator sent straight to the output; the rest modulates its target "
               "(0 %: a pure modulator).";
    case OperatorRow::ModulationTarget: return "The lower-numbered operator this one modulates.";
    case OperatorRow::ModulationIndex:
        return "Depth of the phase modulation the operator receives (its feedback included): "
               "the higher, the brighter.";
    case OperatorRow::Feedback: return "How much the operator modulates itself: from sine towards a saw-like tone.";
    case OperatorRow::FrequencyRatio:
        return "Frequency as a multiple of the key's pitch, in musical steps (0.5 an octave down, 2 an octave up).";
    case OperatorRow::FrequencyFree: return "A free factor on the operator's frequency, for inharmonic tones.";
    case OperatorRow::FrequencyFine: return "A fine factor on the operator's frequency, for detuning and beating.";
    case OperatorRow::AttackDuration: return "Envelope: time from the key press to the attack level.";
    case OperatorRow::AttackVolume: return "Envelope: the level the attack reaches.";
    case OperatorRow::DecayDuration: return "Envelope: time from the attack level to the decay (sustain) level.";
    case OperatorRow::DecayVolume: return "Envelope: the level held while the key stays down.";
    case OperatorRow::ReleaseDuration: return "Envelope: time to fall to silence after the key is let go.";
    }
    // Reached only by a value that no case names; it gives the empty view instead of running off
    // the end of the function.
    return {};
}

// Built like operator_meaning: one case per row, no default, and an empty view for a value without
// a case.
std::string_view lfo_meaning(LfoRow row) {
    switch (row) {
    case LfoRow::Target:
        return "The parameter the LFO moves: a master or operator parameter, or one of a lower-numbered LFO.";
    case LfoRow::BpmSync: return "On: the LFO's speed follows the host's tempo (1 cycle a second at 120 bpm).";
    case LfoRow::FrequencyRatio: return "Speed of the LFO in steps (cycles per second at 120 bpm).";
    case LfoRow::FrequencyFree: return "A free factor on the LFO's speed.";
    case LfoRow::Mode: return "LOOP repeats; ONCE runs one cycle after each note-on, then stops.";
    case LfoRow::Shape: return "The LFO's wave shape.";
    case LfoRow::Amount:
        return "How far the LFO moves its target; positive only raises it, negative only lowers it, 0 is off.";
    }
    return {};
}

} // namespace

std::string_view parameter_meaning(const ParameterAddress& address) {
    // Group::Slot has no case, so a mod slot's address ends at the empty view below. The row is
    // read as an enumerator only after the group is known, since the same row number means
    // something else in each group.
    switch (address.group) {
    case ParameterAddress::Group::Master: return master_meaning(address.row);
    case ParameterAddress::Group::Operator: return operator_meaning(address.operator_row());
    case ParameterAddress::Group::Lfo: return lfo_meaning(address.lfo_row());
    }
    return {};
}

} // namespace quenmira::manual
