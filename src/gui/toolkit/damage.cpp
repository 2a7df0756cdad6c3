#include "gui/toolkit/damage.hpp"

#include <algorithm>
#include <cmath>

namespace quenmira::toolkit {
namespace {

bool meet(const PixelRect& a, const PixelRect& b)
{
    return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

} // namespace

std::vector<PaintedItem> painted(const std::vector<PaintItem>& items)
{
    std::vector<PaintedItem> out;
    out.reserve(items.size());
    for (const PaintItem& item : items) {
        out.push_back({item.ink, item.look});
    }
    return out;
}

std::vector<Rectangle> changed_areas(const std::vector<PaintedItem>& before, const std::vector<PaintedItem>& after)
{
    std::vector<Rectangle> areas;
    const std::size_t common = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (before[i] != after[i]) {
            areas.push_back(before[i].ink);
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

std::vector<PixelRect> pixel_rects(const std::vector<Rectangle>& areas, float scale, PixelSize image)
{
    std::vector<PixelRect> rects;
    for (const Rectangle& a : areas) {
        const int left = std::max(static_cast<int>(std::floor(a.x * scale)), 0);
        const int top = std::max(static_cast<int>(std::floor(a.y * scale)), 0);
        const int right = std::min(static_cast<int>(std::ceil(a.right() * scale)), image.width);
        const int bottom = std::min(static_cast<int>(std::ceil(a.bottom() * scale)), image.height);
        if (left < right && top < bottom) {
            rects.push_back({left, top, right - left, bottom - top});
        }
    }
    // Merge until no two meet, so no pixel is painted or sent twice.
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
    return rects;
}

} // namespace quenmira::toolkit
