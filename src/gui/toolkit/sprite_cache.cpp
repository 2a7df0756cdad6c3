#include "gui/toolkit/sprite_cache.hpp"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "gui/toolkit/look_hash.hpp"

namespace quenmira::toolkit {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Few distinct drawings come through here (a knob face per look and size);
// the bound only keeps a misuse from growing without end.
constexpr std::size_t max_sprites = 256;

struct Sprites {
    std::unordered_map<std::uint64_t, Surface> pictures;
};

} // namespace

namespace detail {

void paint_sprite(cairo_t* cr, std::uint64_t key, Rectangle area, void (*draw)(const void* callable, cairo_t*),
                  const void* callable) {
    thread_local Sprites sprites;
    double x0 = area.x;
    double y0 = area.y;
    double x1 = area.right();
    double y1 = area.bottom();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Whole device pixels around the area; the picture is drawn with the same
    // fraction of a pixel in its placement as the drawing would have.
    const double left = std::floor(x0);
    const double top = std::floor(y0);
    const int width = static_cast<int>(std::ceil(x1) - left);
    const int height = static_cast<int>(std::ceil(y1) - top);
    if (width <= 0 || height <= 0) {
        return;
    }
    LookHash h;
    h.add(key);
    h.add(static_cast<float>(matrix.xx), static_cast<float>(matrix.yy));
    h.add(static_cast<float>(x0 - left), static_cast<float>(y0 - top));
    h.add(static_cast<float>(width), static_cast<float>(height));
    auto found = sprites.pictures.find(h.value());
    if (found == sprites.pictures.end()) {
        if (sprites.pictures.size() >= max_sprites) {
            sprites.pictures.clear();
        }
        Surface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        cairo_t* own = cairo_create(picture.get());
        cairo_matrix_t placed = matrix;
        placed.x0 -= left;
        placed.y0 -= top;
        cairo_set_matrix(own, &placed);
        draw(callable, own);
        cairo_destroy(own);
        cairo_surface_flush(picture.get());
        found = sprites.pictures.emplace(h.value(), std::move(picture)).first;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, found->second.get(), left, top);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace detail
} // namespace quenmira::toolkit
