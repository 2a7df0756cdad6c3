/*
 * Draws the operator routing and turns pointer events into parameter messages. The constructor
 * fixes the geometry of squares, circles and bar; update_components derives lines, colours and
 * active circles from the current values and drops the cached drawing, which draw has
 * build_drawing record again. Events go to the circles first, then to the squares. They change
 * only hover, press and drag state and emit a message: values and targets change when the update
 * returns through set_value, so a click or drag has no effect on the lines until then.
 */
#include "gui/modulation_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "parameters/parameter_catalogue.hpp"
#include "parameters/parameter_values.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace {

constexpr float square_size = 14.0f;
constexpr float circle_radius = 5.0f;
constexpr float output_bar_y = 91.5f;
constexpr float line_width = 3.0f;
// Dragging a square this far up raises its volume over the whole sync range.
constexpr float drag_units_per_volume = 100.0f;

constexpr toolkit::Color background_color = toolkit::Color::gray(0.9f);
constexpr toolkit::Color hover_color = toolkit::Color::gray(0.7f);
constexpr toolkit::Color dragging_color = toolkit::Color::gray(0.5f);

// Position of each operator (zero-based) along the diagonal, and the scale
// and offsets that turn it into canvas units; f32 throughout so the squares
// land on the same pixels every time.
constexpr std::array<float, 4> diagonal_slot{73.5f, 49.0f, 24.5f, 0.0f};
// Neighbouring slots are 24.5 apart, which this scale turns into 20 canvas units.
constexpr float slot_scale = 0.81632656f;
constexpr float slot_origin = 2.4499998f;
constexpr float column_offset = 7.8749986f;
constexpr float row_offset = 8.999999f;
// Left edge of a target's circle column and top edge of a source's circle row.
constexpr std::array<float, 3> circle_column{68.875f, 48.875f, 28.874998f}; // targets 0, 1, 2
// Entry 0 is a filler, as operator 0 modulates nothing. The last value must stay below 9: it
// floors to 8 and puts the row at 8.5, where a plain 9 would give 9.5.
constexpr std::array<float, 4> circle_row{0.0f, 49.0f, 29.0f, 8.999999f};   // sources 1, 2, 3

// A line one unit wide centred on a half coordinate covers one whole row or column of units
// instead of two halves.
float on_pixel_centre(float v) { return std::floor(v) + 0.5f; }

// The lookup is dereferenced unchecked, so ask only for pairs that have a parameter: callers leave
// out Additive for operator 0 and ask for ModulationTarget on operators 2 and 3 alone.
std::size_t index_of(std::size_t operator_index, OperatorRow row) {
    return *operator_parameter_index(operator_index, row);
}

toolkit::Point centre_of(const toolkit::Rectangle& r) { return {r.x + r.width / 2.0f, r.y + r.height / 2.0f}; }

// Linear-light to sRGB transfer.
double encode_srgb(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// Green up to volume 0.5, darkening to black at 1, mixed in linear light.
toolkit::Color line_color(double volume, double alpha) {
    // At volume 0.75, t is 0.5 and linear green 0.125, about 0.39 once encoded; up to volume 0.5,
    // green stays at 0.25 linear, about 0.54 encoded.
    const double t = std::clamp(std::max(volume - 0.5, 0.0) * 2.0, 0.0, 1.0);
    const double green = 0.25 * (1.0 - t);
    return {static_cast<float>(encode_srgb(0.0)), static_cast<float>(encode_srgb(green)),
            static_cast<float>(encode_srgb(0.0)), static_cast<float>(std::clamp(alpha, 0.0, 1.0))};
}

// Which box and message each modulation path has, in visiting order.
struct ModulationPath {
    std::size_t source;
    std::size_t target;
};
// A target always has a lower index than its source. The constructor copies entry i into
// modulation_boxes_[i], so this order is also the order of hit testing and of the public accessor.
constexpr std::array<ModulationPath, 6> modulation_paths{{{3, 2}, {3, 1}, {3, 0}, {2, 1}, {2, 0}, {1, 0}}};

// The zero-based target becomes the sync value that a click on the circle sends. A path without a
// message is skipped by the event handling.
std::optional<message::SetParameter> path_message(ModulationPath path) {
    if (path.source == 3) {
        return message::SetParameter{index_of(3, OperatorRow::ModulationTarget),
                                     Operator4ModulationTargetValue(path.target).to_sync()};
    }
    if (path.source == 2) {
        return message::SetParameter{index_of(2, OperatorRow::ModulationTarget),
                                     Operator3ModulationTargetValue(path.target).to_sync()};
    }
    return std::nullopt; // operator 2 always modulates operator 1
}

// Filled and outlined in black, around the origin (a square from it).
std::shared_ptr<const toolkit::Stamp> outlined(const toolkit::Path& path, toolkit::Color fill,
                                               toolkit::Rectangle extent) {
    return toolkit::outlined_stamp(path, fill, toolkit::Color::black(), extent);
}

// The order must follow the values of OperatorBoxStatus, because build_drawing uses the status as
// the index.
std::array<std::shared_ptr<const toolkit::Stamp>, 3> make_square_stamps() {
    const toolkit::Path square = toolkit::Path::rectangle_path({0.0f, 0.0f}, {square_size, square_size});
    const toolkit::Rectangle extent{0.0f, 0.0f, square_size, square_size};
    return {outlined(square, toolkit::Color::white(), extent), outlined(square, hover_color, extent),
            outlined(square, dragging_color, extent)};
}

// The circle is built around the origin, so it is stamped at a box's centre, whereas a square is
// stamped at its top left corner.
std::array<std::shared_ptr<const toolkit::Stamp>, 2> make_circle_stamps() {
    const toolkit::Path circle = toolkit::Path::circle_path({0.0f, 0.0f}, circle_radius);
    const toolkit::Rectangle extent{-circle_radius, -circle_radius, 2.0f * circle_radius, 2.0f * circle_radius};
    return {outlined(circle, toolkit::Color::white(), extent), outlined(circle, toolkit::Color::black(), extent)};
}

ModulationMatrixValues current_values(const SyncState& state) {
    const Preset& preset = state.bank.current_preset();
    const auto read = [&](std::size_t k, OperatorRow row) { return preset.parameters[index_of(k, row)].value.get(); };
    ModulationMatrixValues values;
    for (std::size_t k = 0; k < operator_count; ++k) {
        values.volumes[k] = read(k, OperatorRow::Volume);
        // Operator 0 has no additive parameter to look up, so its share is fixed here.
        values.additive[k] = k == 0 ? 1.0 : read(k, OperatorRow::Additive);
    }
    values.operator_3_mod_out = read(2, OperatorRow::ModulationTarget);
    values.operator_4_mod_out = read(3, OperatorRow::ModulationTarget);
    return values;
}

} // namespace

toolkit::Rectangle operator_square(std::size_t operator_index) {
    // The left edges come out at 66.5, 46.5, 26.5 and 6.5 for operators 0 to 3. For operator 0,
    // (73.5 - 2.45) * 0.8163 is 58, and 58 + 7.875 + 1 = 66.875 snaps to 66.5. The vertical sums
    // lie very close to whole numbers, so a tiny change to a constant or to the float arithmetic
    // can shift a square by a full unit.
    const float k = (diagonal_slot[operator_index] - slot_origin) * slot_scale;
    return {on_pixel_centre(column_offset + k + 1.0f), on_pixel_centre(k + row_offset), square_size, square_size};
}

toolkit::Point operator_label_position(std::size_t operator_index) {
    // The slot origin is not subtracted here, which alone puts the label 2 units further along
    // than the square. With the other offsets its x is the square's left edge plus 3, for instance
    // 9.5 against 6.5 for operator 3.
    const float scaled = diagonal_slot[operator_index] * slot_scale;
    return {on_pixel_centre(scaled + column_offset) + 2.0f, on_pixel_centre(scaled + row_offset) - 2.0f};
}

toolkit::Rectangle modulation_box_rectangle(std::size_t source, std::size_t target) {
    // Source must be 1 to 3 and target 0 to 2. The circle's centre shares its x with the target
    // square's centre: for target 0, 68.5 + 5 equals 66.5 + 7, both 73.5. That keeps the second
    // leg of a modulation line vertical.
    return {on_pixel_centre(circle_column[target]), on_pixel_centre(circle_row[source]), 2.0f * circle_radius,
            2.0f * circle_radius};
}

toolkit::Color additive_line_color(double volume, double additive) {
    // The alphas of an operator's two lines add up to twice the volume, capped at 1. Volume 0.8
    // with additive 0.25 gives 0.25 here and 0.75 for the modulation line; volume 0.2 leaves 0.4
    // to share.
    return line_color(volume, std::min(volume, 0.5) * additive * 2.0);
}

toolkit::Color modulation_line_color(double volume, double additive) {
    return line_color(volume, std::min(volume, 0.5) * (1.0 - additive) * 2.0);
}

ModulationMatrix::ModulationMatrix(const ModulationMatrixValues& values)
    : values_(values),
      square_stamps_(make_square_stamps()),
      circle_stamps_(make_circle_stamps()) {
    // Whatever the caller passed for operator 0 is overridden, so its full strength goes to the
    // output bar.
    values_.additive[0] = 1.0;
    operator_3_target_ = Operator3ModulationTargetValue::from_sync(values.operator_3_mod_out).get();
    operator_4_target_ = Operator4ModulationTargetValue::from_sync(values.operator_4_mod_out).get();
    for (std::size_t i = 0; i < operator_boxes_.size(); ++i) {
        OperatorBox& box = operator_boxes_[i];
        box.operator_index = i;
        box.square = operator_square(i);
        box.centre = centre_of(box.square);
        box.label_position = operator_label_position(i);
    }
    for (std::size_t i = 0; i < modulation_boxes_.size(); ++i) {
        ModulationBox& box = modulation_boxes_[i];
        box.source = modulation_paths[i].source;
        box.target = modulation_paths[i].target;
        box.rectangle = modulation_box_rectangle(box.source, box.target);
        box.centre = centre_of(box.rectangle);
        box.message = path_message(modulation_paths[i]);
    }
    // Operator 3 has the leftmost square and operator 0 the rightmost, so the bar runs from 6.5 to
    // 80.5.
    const float bar_left = operator_boxes_[3].square.x;
    const float bar_right = operator_boxes_[0].square.x + square_size;
    output_bar_ = toolkit::Path::line({bar_left, output_bar_y}, {bar_right, output_bar_y});
    // Must come last: the lines are laid through the box centres and targets set above.
    update_components();
}

// The preset is read once, here; later changes have to arrive through set_value.
ModulationMatrix::ModulationMatrix(const SyncState& state) : ModulationMatrix(current_values(state)) {}

toolkit::Element ModulationMatrix::view() { return toolkit::Canvas(*this, canvas_width, canvas_height); }

// The value is stored as given, without a range check. A recognised index rebuilds all components,
// even if the value is the same; an unknown one changes nothing and returns false.
bool ModulationMatrix::set_value(std::size_t index, double value) {
    if (index == index_of(2, OperatorRow::ModulationTarget)) {
        operator_3_target_ = Operator3ModulationTargetValue::from_sync(value).get();
        values_.operator_3_mod_out = value;
        update_components();
        return true;
    }
    if (index == index_of(3, OperatorRow::ModulationTarget)) {
        operator_4_target_ = Operator4ModulationTargetValue::from_sync(value).get();
        values_.operator_4_mod_out = value;
        update_components();
        return true;
    }
    for (std::size_t k = 0; k < operator_count; ++k) {
        if (index == index_of(k, OperatorRow::Volume)) {
            values_.volumes[k] = value;
        } else if (k >= 1 && index == index_of(k, OperatorRow::Additive)) {
            values_.additive[k] = value;
        } else if (index != index_of(k, OperatorRow::Feedback)) {
            continue; // feedback is accepted although nothing drawn depends on it
        }
        update_components();
        return true;
    }
    return false;
}

// Only volume parameters can match. The answer stays true while the pointer is outside the window,
// since pointer_left leaves a dragging square alone until the button is released.
bool ModulationMatrix::is_dragging(std::size_t index) const {
    return std::any_of(operator_boxes_.begin(), operator_boxes_.end(), [index](const OperatorBox& box) {
        return box.status == OperatorBoxStatus::Dragging &&
               index == index_of(box.operator_index, OperatorRow::Volume);
    });
}

const MatrixLine& ModulationMatrix::additive_line(std::size_t operator_index) const {
    return additive_lines_[operator_index];
}

const MatrixLine& ModulationMatrix::modulation_line(std::size_t operator_index) const {
    return modulation_lines_[operator_index];
}

// Call this after any change to values_ or to the two targets; otherwise lines and circles keep
// showing the old routing.
void ModulationMatrix::update_components() {
    for (ModulationBox& box : modulation_boxes_) {
        if (box.source == 3) {
            box.active = box.target == operator_4_target_;
        } else if (box.source == 2) {
            box.active = box.target == operator_3_target_;
        } else {
            box.active = true;
        }
    }
    for (std::size_t k = 0; k < operator_count; ++k) {
        const toolkit::Point centre = operator_boxes_[k].centre;
        additive_lines_[k].path = toolkit::Path::line(centre, {centre.x, output_bar_y});
        additive_lines_[k].stroke = {additive_line_color(values_.volumes[k], values_.additive[k]), line_width};
    }
    for (std::size_t k = 1; k < operator_count; ++k) {
        // Operator 1 has no choice of target and falls through to 0.
        const std::size_t target = k == 3 ? operator_4_target_ : k == 2 ? operator_3_target_ : 0;
        const toolkit::Point from = operator_boxes_[k].centre;
        const toolkit::Point to = operator_boxes_[target].centre;
        // The line turns at the circle of its path: from operator 3 to target 0 it runs right from
        // (13.5, 13.5) to (73.5, 13.5), then down to the target's centre.
        const toolkit::Point corner = centre_of(modulation_box_rectangle(k, target));
        toolkit::Path path;
        path.move_to(from).line_to(corner).line_to(to);
        modulation_lines_[k].path = std::move(path);
        modulation_lines_[k].stroke = {modulation_line_color(values_.volumes[k], values_.additive[k]), line_width};
    }
    // The recorded drawing holds the old strokes, so it has to go whenever they are rebuilt. Hover
    // and drag changes clear it for the same reason.
    cache_.clear();
}

void ModulationMatrix::draw(toolkit::Frame& frame, toolkit::Rectangle) const {
    frame.draw(cache_.draw(frame.size(), [this](toolkit::Frame& f) { build_drawing(f); }));
}

// The order sets what covers what: the squares hide the line ends at their centres, the circles
// sit on the corners, and the bar goes over the feet of the additive lines.
void ModulationMatrix::build_drawing(toolkit::Frame& frame) const {
    const toolkit::Size size = frame.size();
    const toolkit::Path background =
        toolkit::Path::rectangle_path({0.5f, 0.5f}, {size.width - 1.0f, size.height - 1.0f});
    frame.fill(background, background_color);
    frame.stroke(background, {toolkit::Color::black(), 1.0f});

    // The unsigned counter is tested before it is decremented, so the body sees 3, 2, 1, 0 without
    // wrapping, and lower operators end up on top. The next loop stops after 1.
    for (std::size_t k = operator_count; k-- > 0;) {
        frame.stroke(additive_lines_[k].path, additive_lines_[k].stroke);
    }
    for (std::size_t k = operator_count; k-- > 1;) {
        frame.stroke(modulation_lines_[k].path, modulation_lines_[k].stroke);
    }

    for (const OperatorBox& box : operator_boxes_) {
        frame.stamp(square_stamps_[static_cast<std::size_t>(box.status)], box.square.position());
        toolkit::CanvasText label;
        label.content = std::to_string(box.operator_index + 1);
        label.position = box.label_position;
        label.face = toolkit::FontFace::Semibold;
        frame.fill_text(std::move(label));
    }

    for (const ModulationBox& box : modulation_boxes_) {
        frame.stamp(circle_stamps_[box.active || box.hovered ? 1 : 0], box.centre);
    }

    frame.stroke(output_bar_, {toolkit::Color::black(), 1.0f});
}

std::optional<Message> ModulationMatrix::on_event(const toolkit::Event& event, toolkit::Rectangle bounds,
                                                  toolkit::Point) {
    using Kind = toolkit::Event::Kind;
    if (event.kind == Kind::CursorLeft) {
        pointer_left();
        return std::nullopt;
    }
    if (event.kind != Kind::CursorMoved && event.kind != Kind::ButtonPressed && event.kind != Kind::ButtonReleased) {
        return std::nullopt;
    }
    // Event positions share the coordinate space of bounds, while all boxes are in canvas
    // coordinates. With bounds at x 200, an event at 273.5 lands on 73.5, the middle of operator
    // 0's square.
    const toolkit::Point position{event.position.x - bounds.x, event.position.y - bounds.y};
    if (event.kind == Kind::CursorMoved) {
        // Every square keeps the position, also when a circle or an earlier
        // square ends the handling of this move, so that a press never tests
        // a stale position (which would miss the square under the pointer or
        // start a second drag).
        for (OperatorBox& box : operator_boxes_) {
            box.last_cursor_position = position;
        }
    }
    std::optional<Message> emitted;
    // True can come with no message, when a move only changed a circle's hover. The squares then
    // miss that move, but a drag catches up on the next one because its volume is worked out from
    // the press point.
    if (modulation_boxes_handle(event, position, emitted)) {
        return emitted;
    }
    return operator_boxes_handle(event, position);
}

// The pointer went out of the window: nothing is hovered. A square being
// dragged stays so until the release, and a pressed circle keeps its mark.
void ModulationMatrix::pointer_left() {
    for (ModulationBox& box : modulation_boxes_) {
        if (box.hovered) {
            box.hovered = false;
            cache_.clear();
        }
    }
    for (OperatorBox& box : operator_boxes_) {
        if (box.status == OperatorBoxStatus::Hover) {
            box.status = OperatorBoxStatus::Normal;
            cache_.clear();
        }
    }
}

bool ModulationMatrix::modulation_boxes_handle(const toolkit::Event& event, toolkit::Point position,
                                               std::optional<Message>& emitted) {
    using Kind = toolkit::Event::Kind;
    for (ModulationBox& box : modulation_boxes_) {
        if (!box.message) {
            continue; // the fixed 2 -> 1 path never reacts
        }
        if (event.kind == Kind::CursorMoved) {
            const bool over = box.rectangle.contains(position);
            // The first circle whose hover changes ends the move, so at most one changes per
            // event.
            if (over != box.hovered) {
                box.hovered = over;
                cache_.clear();
                return true;
            }
        } else if (event.kind == Kind::ButtonPressed) {
            // A press does not end the handling; the squares see it too.
            if (box.hovered) {
                box.pressed = true;
            }
        } else if (box.hovered && box.pressed) {
            // The pressed mark survives leaving the box, so press, leave, come
            // back and release still counts as a click.
            box.pressed = false;
            // The circle does not mark itself active; update_components does that once the new
            // target arrives.
            emitted = *box.message;
            return true;
        }
    }
    return false;
}

std::optional<Message> ModulationMatrix::operator_boxes_handle(const toolkit::Event& event, toolkit::Point position) {
    using Kind = toolkit::Event::Kind;
    const bool left = event.button == toolkit::MouseButton::Left;
    for (OperatorBox& box : operator_boxes_) {
        const bool over = box.square.contains(box.last_cursor_position);
        if (event.kind == Kind::CursorMoved) {
            if (box.status == OperatorBoxStatus::Dragging) {
                // Canvas y grows downwards, hence the negative divisor. Pressed at y 60 with
                // volume 0.3 and moved to y 40, the square gives -20 / -100 = 0.2, so 0.5.
                // Measuring from the press rather than the previous move means rounding and
                // clamping do not add up, and moving back restores the old volume.
                const double moved = (position.y - box.press_position.y) / -drag_units_per_volume;
                return message::SetParameter{index_of(box.operator_index, OperatorRow::Volume),
                                             std::clamp(box.volume_at_press + moved, 0.0, 1.0)};
            }
            if (box.status == OperatorBoxStatus::Normal && over) {
                box.status = OperatorBoxStatus::Hover;
                cache_.clear();
                return std::nullopt;
            }
            if (box.status == OperatorBoxStatus::Hover && !over) {
                box.status = OperatorBoxStatus::Normal;
                cache_.clear();
                return std::nullopt;
            }
        } else if (event.kind == Kind::ButtonPressed && left) {
            // A second press during a drag must not reset the start point and volume.
            if (box.status != OperatorBoxStatus::Dragging && over) {
                box.status = OperatorBoxStatus::Dragging;
                box.press_position = box.last_cursor_position;
                box.volume_at_press = values_.volumes[box.operator_index];
                cache_.clear();
            }
        } else if (event.kind == Kind::ButtonReleased && left && box.status == OperatorBoxStatus::Dragging) {
            // No message is needed on release, as the moves have already sent the volume. The last
            // known position decides whether the square stays highlighted.
            box.status = over ? OperatorBoxStatus::Hover : OperatorBoxStatus::Normal;
            cache_.clear();
        }
    }
    return std::nullopt;
}

} // namespace quenmira
