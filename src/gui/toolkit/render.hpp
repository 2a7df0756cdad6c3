#pragma once
// Rendering without any X server: an element tree or an application's view
// into an image or a PNG file, the same drawing the window shows.
#include <filesystem>

#include "gui/toolkit/application.hpp"
#include "gui/toolkit/element.hpp"
#include "gui/toolkit/image.hpp"

namespace quenmira::toolkit {

Image render_to_image(const Element& root, Size window, float scale = 1.0f);

bool render_to_png(const Element& root, Size window, float scale, const std::filesystem::path& path);
bool render_to_png(ApplicationBase& application, Size window, float scale, const std::filesystem::path& path);

// Where tests keep what they render: $QUENMIRA_ARTIFACTS when set, else /tmp.
std::filesystem::path artifact_path(const std::string& file_name);

} // namespace quenmira::toolkit
