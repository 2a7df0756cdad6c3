#pragma once
// The logarithmic shape every envelope stage follows, shared by the voices that
// play it and the editor that draws it, so the two never disagree.
#include <array>

namespace quenmira {

// Entry i = log10(1 + 9 i / 31), i = 0 … 31: 0 at the start of a stage, 1 at its end.
using EnvelopeCurveTable = std::array<double, 32>;
EnvelopeCurveTable make_envelope_curve_table();

} // namespace quenmira
