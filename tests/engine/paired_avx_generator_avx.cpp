// Built with -mavx, like the Avx generator; includes nothing with external linkage
// of its own besides the generator.
#include "engine/operator_synthesis.hpp"
#include "engine/register_avx.hpp"
#include "engine/stage_volumes.hpp"
#include "paired_avx_generator.hpp"

namespace quenmira::test {
namespace {

// Lanes 0–3 (frames 0 and 1) in `low`, lanes 4–7 (frames 2 and 3) in `high`.
struct PairedAvxRegister {
    // Each frame takes two neighbouring lanes, one per channel, so eight lanes hold four frames.
    static constexpr std::size_t lanes = 8;
    // Silence is tested for two frames at a time, half of this register, so one half may sound
    // while the other is skipped. add_in_pairs serves that case.
    static constexpr std::size_t frames_per_silence_test = 2;

    AvxRegister low, high;

    static PairedAvxRegister load(const double* p) { return {AvxRegister::load(p), AvxRegister::load(p + 4)}; }
    void store(double* p) const {
        low.store(p);
        high.store(p + 4);
    }
    static PairedAvxRegister load_unaligned(const double* p) {
        return {AvxRegister::load_unaligned(p), AvxRegister::load_unaligned(p + 4)};
    }
    void store_unaligned(double* p) const {
        low.store_unaligned(p);
        high.store_unaligned(p + 4);
    }
    static PairedAvxRegister broadcast(double x) { return {AvxRegister::broadcast(x), AvxRegister::broadcast(x)}; }
    static PairedAvxRegister zero() { return {AvxRegister::zero(), AvxRegister::zero()}; }
    static PairedAvxRegister first_frame_numbers() {
        return {AvxRegister::first_frame_numbers(), AvxRegister::first_frame_numbers() + AvxRegister::broadcast(4.0)};
    }
    // The pattern of two channels repeats in every frame, so both halves are the same.
    static PairedAvxRegister per_channel(const double (&c)[2]) {
        return {AvxRegister::per_channel(c), AvxRegister::per_channel(c)};
    }
    // Here f holds one value per frame rather than per lane, so the upper half starts two values
    // on, not four.
    static PairedAvxRegister per_frame(const double* f) {
        return {AvxRegister::per_frame(f), AvxRegister::per_frame(f + 2)};
    }
    // Both channels of a frame lie in the same half, so nothing has to cross between the halves.
    PairedAvxRegister swap_channels() const { return {low.swap_channels(), high.swap_channels()}; }
    static PairedAvxRegister sine(PairedAvxRegister x) {
        return {AvxRegister::sine(x.low), AvxRegister::sine(x.high)};
    }
    // Each half yields four mask bits, and those of the upper half move to bits 4 to 7. A low mask
    // of 0011 and a high one of 0001 give 00010011.
    static unsigned above(PairedAvxRegister a, PairedAvxRegister b) {
        return AvxRegister::above(a.low, b.low) | AvxRegister::above(a.high, b.high) << 4;
    }
    static PairedAvxRegister min(PairedAvxRegister a, PairedAvxRegister b) {
        return {AvxRegister::min(a.low, b.low), AvxRegister::min(a.high, b.high)};
    }
    // Both halves look up the same table; at and next are outputs, filled half by half.
    static PairedAvxRegister interpolation_points(const double* table, PairedAvxRegister x, PairedAvxRegister& at,
                                                  PairedAvxRegister& next) {
        return {AvxRegister::interpolation_points(table, x.low, at.low, next.low),
                AvxRegister::interpolation_points(table, x.high, at.high, next.high)};
    }

    // Bit 0 of pairs stands for the low half and bit 1 for the high one; a half whose bit is clear
    // keeps a unchanged. The values 0 and 3 treat both halves alike and so are not counted.
    static PairedAvxRegister add_in_pairs(unsigned pairs, PairedAvxRegister a, PairedAvxRegister b) {
        if (pairs == 1u || pairs == 2u) {
            ++paired_avx_partial_add_count;
        }
        return {pairs & 1u ? a.low + b.low : a.low, pairs & 2u ? a.high + b.high : a.high};
    }

    // The four operators work lane by lane, so applying them to each half gives what a single wide
    // register would.
    friend PairedAvxRegister operator+(PairedAvxRegister a, PairedAvxRegister b) {
        return {a.low + b.low, a.high + b.high};
    }
    friend PairedAvxRegister operator-(PairedAvxRegister a, PairedAvxRegister b) {
        return {a.low - b.low, a.high - b.high};
    }
    friend PairedAvxRegister operator*(PairedAvxRegister a, PairedAvxRegister b) {
        return {a.low * b.low, a.high * b.high};
    }
    friend PairedAvxRegister operator/(PairedAvxRegister a, PairedAvxRegister b) {
        return {a.low / b.low, a.high / b.high};
    }
};

} // namespace

// The synthesis itself is the shared template; the register type sets the width and the silence
// test.
void PairedAvx::render_voice(const VoiceChunk& voice, StereoChunk& mix) const {
    synthesise_voice<PairedAvxRegister>(voice, mix);
}

// The range from begin to end and the output array pass straight to the shared template, which
// does the work at this register's width.
void PairedAvx::store_stage_volumes(const StageCourse& course, const double* table, const double* durations,
                                    std::size_t begin, std::size_t end, double* values) const {
    store_stage_volumes_with<PairedAvxRegister>(course, table, durations, begin, end, values);
}

} // namespace quenmira::test
