/*
 * A plain colour value whose comparison is exact on all four floats, so colours one rounding step
 * apart count as different.
 */
#pragma once

namespace quenmira::toolkit {

// Red, green, blue and alpha in 0.0-1.0 (sRGB, not premultiplied).
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    // Differs from a default Color only in alpha, which is 1 there.
    static constexpr Color transparent() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Color gray(float level, float alpha = 1.0f) { return {level, level, level, alpha}; }
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace quenmira::toolkit
