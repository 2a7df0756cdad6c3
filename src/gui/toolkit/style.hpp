#pragma once
// Looks of the toolkit's elements. Every style is plain data with the
// toolkit's defaults filled in; a program changes only what it needs.
#include <optional>

#include "gui/toolkit/color.hpp"
#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

// Container: no background and no border unless set.
struct ContainerStyle {
    std::optional<Color> background;
    Color border_color = Color::transparent();
    float border_width = 0.0f;
    float border_radius = 0.0f;
};

struct ButtonAppearance {
    Color background = Color::gray(0.87f);
    float border_radius = 2.0f;
    float border_width = 1.0f;
    Color border_color = Color::gray(0.7f);
    Color text_color = Color::black();
    Point shadow_offset; // (0, 0): no shadow
    Color shadow_color{0.0f, 0.0f, 0.0f, 0.3f};
};

struct ButtonStyle {
    ButtonAppearance idle;
    ButtonAppearance hovered = with_shadow();
    ButtonAppearance pressed;

    static ButtonAppearance with_shadow() {
        ButtonAppearance a;
        a.shadow_offset = {0.0f, 1.0f};
        return a;
    }
};

struct RadioAppearance {
    Color background = Color::gray(0.95f);
    float border_width = 1.0f;
    Color border_color = Color::gray(0.6f);
    Color dot_color = Color::gray(0.3f);
    Color text_color = Color::black();
};

struct RadioStyle {
    RadioAppearance idle;
    RadioAppearance hovered{Color::gray(0.9f)};
};

// The closed box of a pick list.
struct PickListAppearance {
    Color text_color = Color::black();
    Color background = Color::gray(0.87f);
    float border_radius = 0.0f;
    float border_width = 1.0f;
    Color border_color = Color::gray(0.7f);
    float icon_size_factor = 0.7f; // drop-down arrow size relative to the text size
};

// The open menu of a pick list; the "selected" colours mark the entry under
// the pointer, or the chosen entry while the pointer is elsewhere.
struct MenuAppearance {
    Color text_color = Color::black();
    Color background = Color::gray(0.87f);
    float border_width = 1.0f;
    Color border_color = Color::gray(0.7f);
    Color selected_text_color = Color::white();
    Color selected_background = Color::gray(0.4f);
    Color scrollbar_color = Color::gray(0.6f);
};

struct PickListStyle {
    PickListAppearance closed;
    PickListAppearance hovered;
    MenuAppearance menu;
};

struct KnobAppearance {
    Color fill = Color::gray(0.97f);
    float border_width = 1.0f;
    Color border_color = Color::gray(0.315f);
    Color notch_color = Color::gray(0.315f);
    float notch_width = 2.0f;
    float notch_length = 0.35f; // fraction of the radius, measured inward from the rim
};

struct KnobStyle {
    KnobAppearance idle;
    KnobAppearance hovered{Color::gray(0.96f)};
    KnobAppearance dragged{Color::gray(0.96f)};
};

// Round dots around a knob, one look per tier.
struct TickMarkAppearance {
    float diameter = 2.0f;
    Color color = Color::gray(0.56f, 0.83f);
};

struct TickMarkStyle {
    TickMarkAppearance tier_one{4.0f, Color::gray(0.56f, 0.93f)};
    TickMarkAppearance tier_two{2.0f, Color::gray(0.56f, 0.83f)};
    TickMarkAppearance tier_three{2.0f, Color::gray(0.56f, 0.65f)};
    float offset = 3.5f; // distance of the dots' centres outside the knob's rim
};

// A thin line across a rule element, centred.
struct RuleStyle {
    Color color{0.6f, 0.6f, 0.6f, 0.51f};
    float thickness = 1.0f;
    float fill_fraction = 0.9f; // share of the element's length the line covers
};

} // namespace quenmira::toolkit
