/*
 * Holds a picture's pixels, either in its own vector or in a caller's buffer, and reads them back
 * as colours or writes them to a PNG. Access goes through one pointer in both cases, so the
 * constructors and copies have to keep it aimed at the right storage.
 */
#include "gui/toolkit/image.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace quenmira::toolkit {

Image::Image(Size logical_size, float scale, std::uint32_t* pixels)
    : logical_size_(logical_size),
      scale_(scale),
      width_(pixel_size(logical_size, scale).width),
      height_(pixel_size(logical_size, scale).height),
      pixels_(pixels) {}

Image::Image(Size logical_size, float scale) : Image(logical_size, scale, nullptr) {
    own_.assign(count(), 0u);
    pixels_ = own_.data();
}

Image::Image(const Image& other)
    : logical_size_(other.logical_size_),
      scale_(other.scale_),
      width_(other.width_),
      height_(other.height_),
      own_(other.pixels_, other.pixels_ + other.count()),
      pixels_(own_.data()) {}

Image& Image::operator=(const Image& other) {
    // Copies first, then moves: an image over outside memory switches to its own storage and
    // leaves that memory untouched.
    if (this != &other) {
        *this = Image(other);
    }
    return *this;
}

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Color::transparent();
    }
    const std::uint32_t p =
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    const float a = static_cast<float>(p >> 24) / 255.0f;
    if (a <= 0.0f) {
        return Color::transparent();
    }
    // Undoes the premultiplication: red 64 at alpha 128 gives 0.5.
    auto channel = [a](std::uint32_t v) { return std::min(static_cast<float>(v & 0xFFu) / 255.0f / a, 1.0f); };
    return {channel(p >> 16), channel(p >> 8), channel(p), a};
}

Color Image::at(Point logical) const {
    // Rounds down, since truncation would put -0.5 in pixel 0 instead of outside.
    return pixel(static_cast<int>(std::floor(logical.x * scale_)), static_cast<int>(std::floor(logical.y * scale_)));
}

bool Image::write_png(const std::filesystem::path& path) const {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels_), CAIRO_FORMAT_ARGB32, width_, height_, stride_bytes());
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

} // namespace quenmira::toolkit
