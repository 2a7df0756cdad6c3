/*
 * Turns two recorded paints of a window into the pixel rectangles to paint again. painted() keeps
 * what is needed for comparing, changed_areas() collects the ink that differs, and pixel_rects()
 * rounds it to pixels. Merging and growing then alternate until no rectangle meets another or cuts
 * a whole item. Growth stays within the image, because the whole items are cut to it as well, so
 * the loop ends.
 */
#include "gui/toolkit/damage.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quenmira::toolkit {
namespace {

// Edges count: a rectangle over x 0 to 10 meets one that starts at x 10, if their rows meet too.
bool meet(const PixelRect& a, const PixelRect& b) {
    return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

// Strict, unlike meet(): the rectangles must share a pixel, so an item that only touches a
// rectangle does not make it grow.
bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool holds(const PixelRect& outer, const PixelRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// The pixels an area touches, rounded outward and cut to the image.
std::optional<PixelRect> whole_pixels(const Rectangle& a, float scale, PixelSize image) {
    // The right and bottom ends are exclusive. At scale 1.5 an area from x 3 to 5 spans 4.5 to 7.5
    // and takes pixels 4 up to 8.
    const int left = std::max(static_cast<int>(std::floor(a.x * scale)), 0);
    const int top = std::max(static_cast<int>(std::floor(a.y * scale)), 0);
    const int right = std::min(static_cast<int>(std::ceil(a.right() * scale)), image.width);
    const int bottom = std::min(static_cast<int>(std::ceil(a.bottom() * scale)), image.height);
    // An area wholly beyond the image fails this test after the cut and yields nothing.
    if (left < right && top < bottom) {
        return PixelRect{left, top, right - left, bottom - top};
    }
    return std::nullopt;
}

// Merges until no two meet, so no pixel is painted or sent twice.
void merge(std::vector<PixelRect>& rects) {
    // Starts over after each join, since the larger rectangle may meet ones already compared with
    // it. Every join removes one rectangle, so this ends.
    for (bool merging = true; merging;) {
        merging = false;
        for (std::size_t i = 0; i < rects.size() && !merging; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (meet(rects[i], rects[j])) {
                    rects[i] = united(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merging = true;
                    break;
                }
            }
        }
    }
}

// True when it grew any rectangle.
bool grow_to_whole_items(std::vector<PixelRect>& rects, const std::vector<PixelRect>& wholes) {
    bool grown = false;
    for (PixelRect& r : rects) {
        for (const PixelRect& whole : wholes) {
            if (overlap(r, whole) && !holds(r, whole)) {
                r = united(r, whole);
                // The grown rectangle may now cut an item passed earlier in this loop; returning
                // true brings another round that catches it.
                grown = true;
            }
        }
    }
    return grown;
}

} // namespace

std::vector<PaintedItem> painted(const std::vector<PaintItem>& items) {
    std::vector<PaintedItem> out;
    out.reserve(items.size());
    for (const PaintItem& item : items) {
        out.push_back({item.ink, item.look, item.whole});
    }
    return out;
}

std::vector<Rectangle> changed_areas(const std::vector<PaintedItem>& before, const std::vector<PaintedItem>& after) {
    std::vector<Rectangle> areas;
    const std::size_t common = std::min(before.size(), after.size());
    // Pairing is by index, so an item inserted near the front shifts all later ones and may cause
    // extra painting.
    for (std::size_t i = 0; i < common; ++i) {
        if (before[i] != after[i]) {
            areas.push_back(before[i].ink);
            // With equal ink, one area already covers both paints.
            if (after[i].ink != before[i].ink) {
                areas.push_back(after[i].ink);
            }
        }
    }
    for (std::size_t i = common; i < before.size(); ++i) {
        areas.push_back(before[i].ink);
    }
    for (std::size_t i = common; i < after.size(); ++i) {
        areas.push_back(after[i].ink);
    }
    return areas;
}

std::vector<PixelRect> pixel_rects(const std::vector<Rectangle>& areas, float scale, PixelSize image,
                                   const std::vector<PaintedItem>& painting) {
    std::vector<PixelRect> rects;
    for (const Rectangle& a : areas) {
        if (const auto r = whole_pixels(a, scale, image)) {
            rects.push_back(*r);
        }
    }
    std::vector<PixelRect> wholes;
    for (const PaintedItem& item : painting) {
        if (const auto r = whole_pixels(item.whole, scale, image)) {
            wholes.push_back(*r);
        }
    }
    // A grown rectangle may meet another, and two merged may cut a text.
    do {
        merge(rects);
    } while (grow_to_whole_items(rects, wholes));
    return rects;
}

} // namespace quenmira::toolkit
