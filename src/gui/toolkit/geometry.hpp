#pragma once
// Plain geometry in logical units (one unit is one pixel at scale factor 1.0);
// y grows downward, (0, 0) is the window's top-left corner.

namespace quenmira::toolkit {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rectangle {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Point position() const { return {x, y}; }
    Size size() const { return {width, height}; }
    Point center() const { return {x + width / 2.0f, y + height / 2.0f}; }
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    // Edges included, as the editor's hit tests expect.
    bool contains(Point p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// Space inside an element's edges.
struct Padding {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;

    constexpr Padding() = default;
    constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {}
    constexpr Padding(float vertical, float horizontal)
        : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
    constexpr Padding(float top_, float right_, float bottom_, float left_)
        : top(top_), right(right_), bottom(bottom_), left(left_) {}

    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
    friend bool operator==(const Padding&, const Padding&) = default;
};

} // namespace quenmira::toolkit
