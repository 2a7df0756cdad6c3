/*
 * Draws an element tree or an application's view off screen through a short-lived UserInterface,
 * and builds the path for files made this way.
 */
#include "gui/toolkit/render.hpp"

#include <cstdlib>

#include "gui/toolkit/user_interface.hpp"

namespace quenmira::toolkit {

Image render_to_image(const Element& root, Size window, float scale) {
    UserInterface ui(window);
    ui.rebuild(root);
    return ui.render(scale);
}

bool render_to_png(const Element& root, Size window, float scale, const std::filesystem::path& path) {
    return render_to_image(root, window, scale).write_png(path);
}

bool render_to_png(ApplicationBase& application, Size window, float scale, const std::filesystem::path& path) {
    return render_to_png(application.view(), window, scale, path);
}

std::filesystem::path artifact_path(const std::string& file_name) {
    const char* dir = std::getenv("QUENMIRA_ARTIFACTS");
    std::filesystem::path base = dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : "/tmp";
    // A failure to create the directory is dropped, so the path comes back either way and the
    // caller learns of trouble when writing.
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    return base / file_name;
}

} // namespace quenmira::toolkit
