// The desktop's scale factor as the window and the size reported to hosts
// read it: Xft.dpi / 96 from the resource database, within 0.5-4, else 1.
#include <gtest/gtest.h>

#include "gui/toolkit/display_scale.hpp"
#include "gui/toolkit/geometry.hpp"

namespace tk = quenmira::toolkit;

// What the window test (ChildWindowTest.TakesTheSystemScaleFactorFromXftDpi)
// does not already read through a server.
TEST(DisplayScale, ComesFromAPositiveXftDpiAtTheStartOfALine) {
    struct Case {
        const char* resources;
        float scale;
    };
    const Case cases[] = {
        {"Xft.dpi: 144", 1.5f}, // the last line, without its newline
        {"Xft.rgba:\tXft.dpi: 192\n", 1.0f},
        {"Xft.dpi:\t0\n", 1.0f},
        {"Xft.dpi:\t-96\n", 1.0f},
        {"Xft.dpi:\t24\n", 0.5f}, // limited
        {"Xft.dpi:\t9600\n", 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(tk::scale_from_resources(c.resources), c.scale) << c.resources;
    }
}

TEST(DisplayScale, PixelSizesRoundUpToWholePixels) {
    EXPECT_EQ(tk::pixel_size({924, 812}, 1.0f), (tk::PixelSize{924, 812}));
    EXPECT_EQ(tk::pixel_size({924, 812}, 1.5f), (tk::PixelSize{1386, 1218}));
    EXPECT_EQ(tk::pixel_size({924, 812}, 100.0f / 96.0f), (tk::PixelSize{963, 846}));
    EXPECT_EQ(tk::pixel_size({0.2f, 0.0f}, 1.0f), (tk::PixelSize{1, 1}));
}
