#pragma once
// A rendered picture: premultiplied ARGB pixels in physical size (logical
// size times the scale factor), in storage of its own or in memory shared
// with the X server.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "gui/toolkit/color.hpp"
#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

class Image {
public:
    Image(Size logical_size, float scale);
    // Over pixels kept elsewhere, which must hold the image's width x height
    // and outlive it. A copy gets storage of its own.
    Image(Size logical_size, float scale, std::uint32_t* pixels);
    Image(const Image& other);
    Image& operator=(const Image& other);
    // A moved vector hands over its buffer, so pixels_ stays right as it is.
    Image(Image&& other) noexcept = default;
    Image& operator=(Image&& other) noexcept = default;
    ~Image() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    float scale() const { return scale_; }
    Size logical_size() const { return logical_size_; }

    // The colour of one physical pixel (alpha divided out), or of the pixel
    // under a logical point.
    Color pixel(int x, int y) const;
    Color at(Point logical) const;

    bool write_png(const std::filesystem::path& path) const;

    std::uint32_t* data() { return pixels_; }
    const std::uint32_t* data() const { return pixels_; }
    int stride_bytes() const { return width_ * 4; }

private:
    std::size_t count() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    Size logical_size_;
    float scale_;
    int width_;
    int height_;
    std::vector<std::uint32_t> own_; // empty over pixels kept elsewhere
    std::uint32_t* pixels_;
};

} // namespace quenmira::toolkit
