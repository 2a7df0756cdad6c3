#pragma once
// Plain geometry in logical units (one unit is one pixel at scale factor 1.0);
// y grows downward, (0, 0) is the window's top-left corner. The Pixel types
// count physical pixels.
#include <algorithm>
#include <cmath>
#include <type_traits>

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
    bool intersects(const Rectangle& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    Rectangle expanded(float by) const { return {x - by, y - by, width + 2.0f * by, height + 2.0f * by}; }
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding both, in logical units (Rectangle) or in
// pixels (PixelRect). The second argument takes the type of the first, so it
// may be written as a braced list.
template <typename Rect>
Rect united(const Rect& a, const std::type_identity_t<Rect>& b) {
    const auto left = std::min(a.x, b.x);
    const auto top = std::min(a.y, b.y);
    return {left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

// A logical size at a scale factor, in whole pixels rounded up (at least one),
// so nothing of the logical area is cut off. The window, its picture and the
// size reported to hosts all come from here.
inline PixelSize pixel_size(Size logical, float scale) {
    // The tolerance keeps exact products (924 x 1.5) from rounding up on float noise.
    const auto whole = [scale](float units) {
        return std::max(static_cast<int>(std::ceil(units * scale - 1e-3f)), 1);
    };
    return {whole(logical.width), whole(logical.height)};
}

// Space inside an element's edges.
struct Padding {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;

    constexpr Padding() = default;
    constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {}
    constexpr Padding(float vertical, float horizontal)
        : top(vertical),
          right(horizontal),
          bottom(vertical),
          left(horizontal) {}
    constexpr Padding(float top_, float right_, float bottom_, float left_)
        : top(top_),
          right(right_),
          bottom(bottom_),
          left(left_) {}

    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
    friend bool operator==(const Padding&, const Padding&) = default;
};

} // namespace quenmira::toolkit
