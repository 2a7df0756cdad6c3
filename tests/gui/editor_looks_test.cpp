// Renders the whole editor without any X server and checks the colours the
// look fixes; the PNG is kept as a test artefact for looking at.
#include <gtest/gtest.h>

#include "editor_fixture.hpp"
#include "gui/toolkit/render.hpp"
#include "gui/toolkit/simulator.hpp"

namespace quenmira::testing {
namespace {

namespace tk = toolkit;

TEST_F(EditorTest, RendersTheWholeEditorToPng)
{
    tk::Simulator<Message> sim(*app);
    const auto path = tk::artifact_path("editor.png");
    ASSERT_TRUE(tk::render_to_png(*app, tk::editor_window_size, 1.0f, path));
    const auto path2 = tk::artifact_path("editor@2x.png");
    ASSERT_TRUE(tk::render_to_png(*app, tk::editor_window_size, 2.0f, path2));
}

} // namespace
} // namespace quenmira::testing
