/*
 * Shows one operator's attack, decay and release as a curve with three handles, and turns pointer
 * drags into parameter messages. values_ holds stored durations, levels and range factors; plot_
 * holds the visible stretch of time as a zoom and an offset. Parameter changes, drags and zoom
 * steps alter one of these and then go through update_data, which rebuilds the stage paths, moves
 * the handles and clears the cached picture that draw reuses. Code that alters either without that
 * step leaves the picture and the handles stale. Pointer events must reach pointer_moved before a
 * press, because a press is judged by the last position seen.
 */
#include "gui/envelope.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/envelope_time_grid.hpp"
#include "parameters/parameter_catalogue.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

namespace {

// Stored durations are shares of a stage's range, from 0.001 to 1. The lower bound is applied
// wherever a duration comes in; the upper one is applied to drags.
constexpr float min_duration = 0.001f;
constexpr float max_duration = 1.0f;

// Drags are measured against the fixed design size, whatever the layout gives.
constexpr float drag_width = 266.0f;
constexpr float drag_height = 70.0f;

constexpr toolkit::Color grid_color = toolkit::Color::gray(0.9f);
constexpr toolkit::Color major_grid_color = toolkit::Color::gray(0.7f);
constexpr toolkit::Color volume_line_color = toolkit::Color::gray(0.7f);
constexpr toolkit::Color frame_color = toolkit::Color::gray(0.3f);
constexpr toolkit::Color handle_outline_color = toolkit::Color::gray(0.5f);

// The lookup's result is dereferenced unchecked, so the operator index must be one that exists.
std::size_t parameter_index(std::size_t operator_index, OperatorRow row) {
    return *operator_parameter_index(operator_index, row);
}

float clamp_duration(double value) { return std::max(static_cast<float>(value), min_duration); }

// The time factor a stage range's sync value stands for (the three ranges share their steps).
double stage_range_factor(double sync_value) { return AttackRangeValue::from_sync(sync_value).get(); }

// A handle's circle around its centre: white, or black while hovered or dragged.
std::shared_ptr<const toolkit::Stamp> make_handle_stamp(bool active, float radius) {
    return toolkit::outlined_stamp(toolkit::Path::circle_path({0.0f, 0.0f}, radius),
                                   active ? toolkit::Color::black() : toolkit::Color::white(), handle_outline_color,
                                   {-radius, -radius, 2.0f * radius, 2.0f * radius});
}

// The values are returned in the order of EnvelopeValues' members, so the list must change with
// that struct. Ranges are converted from sync values to time factors here, and the rest of the
// class works with the factors.
EnvelopeValues current_values(const SyncState& state, std::size_t operator_index) {
    const Preset& preset = state.bank.current_preset();
    const auto read = [&](OperatorRow row) {
        return static_cast<float>(preset.parameters[parameter_index(operator_index, row)].value.get());
    };
    const auto range = [&](OperatorRow row) {
        return static_cast<float>(stage_range_factor(preset.parameters[parameter_index(operator_index, row)].value.get()));
    };
    return {read(OperatorRow::AttackDuration), read(OperatorRow::AttackVolume), read(OperatorRow::DecayDuration),
            read(OperatorRow::DecayVolume),    read(OperatorRow::ReleaseDuration), range(OperatorRow::AttackRange),
            range(OperatorRow::DecayRange),    range(OperatorRow::ReleaseRange)};
}

} // namespace

// Both stamps are made with the attack handle's radius and serve all three handles. Index 0 is the
// idle look and index 1 the active one, the order build_drawing relies on.
Envelope::Envelope(std::size_t operator_index, const EnvelopeValues& values)
    : curve_table_(make_envelope_curve_table()),
      operator_index_(operator_index),
      values_(values),
      handle_stamps_{make_handle_stamp(false, attack_handle_.radius),
                     make_handle_stamp(true, attack_handle_.radius)} {
    // A duration of 0 would give a stage no length, so the three are raised to the minimum before
    // any path is made.
    values_.attack_duration = std::max(values_.attack_duration, min_duration);
    values_.decay_duration = std::max(values_.decay_duration, min_duration);
    values_.release_duration = std::max(values_.release_duration, min_duration);
    plot_.width = canvas_width;
    plot_.height = canvas_height;
    plot_.zoom = initial_zoom;
    plot_.offset = 0.0f;
    // The plot's size and view must be set by now: this limits the first zoom and offset to what
    // the stage ranges allow and builds the first paths.
    update_time_range();
}

Envelope::Envelope(const SyncState& state, std::size_t operator_index)
    : Envelope(operator_index, current_values(state, operator_index)) {}

toolkit::Element Envelope::view() {
    return toolkit::Canvas(*this, canvas_width, canvas_height)
        .overflow(toolkit::Padding(0.0f, 0.0f, label_strip_height, 0.0f));
}

// Returns whether the parameter belongs to this envelope, even when the value itself is passed
// over. While a handle is dragged, the pointer alone decides its duration, so a duration arriving
// from outside does not pull the handle away.
bool Envelope::set_value(std::size_t index, double value) {
    const auto is = [&](OperatorRow row) { return index == parameter_index(operator_index_, row); };
    if (is(OperatorRow::AttackDuration)) {
        if (attack_handle_.status != DraggerStatus::Dragging) {
            values_.attack_duration = clamp_duration(value);
        }
    } else if (is(OperatorRow::AttackVolume)) {
        values_.attack_end_value = static_cast<float>(value);
    } else if (is(OperatorRow::DecayDuration)) {
        if (decay_handle_.status != DraggerStatus::Dragging) {
            values_.decay_duration = clamp_duration(value);
        }
    } else if (is(OperatorRow::DecayVolume)) {
        values_.decay_end_value = static_cast<float>(value);
    } else if (is(OperatorRow::ReleaseDuration)) {
        if (release_handle_.status != DraggerStatus::Dragging) {
            values_.release_duration = clamp_duration(value);
        }
    } else if (is(OperatorRow::AttackRange) || is(OperatorRow::DecayRange) || is(OperatorRow::ReleaseRange)) {
        const auto factor = static_cast<float>(stage_range_factor(value));
        (is(OperatorRow::AttackRange)  ? values_.attack_range
         : is(OperatorRow::DecayRange) ? values_.decay_range
                                       : values_.release_range) = factor;
        // New ranges change the longest view as well as the stage lengths, so the limits are
        // recomputed first. update_time_range ends in update_data, hence the early return.
        update_time_range();
        return true;
    } else {
        return false;
    }
    update_data();
    return true;
}

// A zoom of 1 shows three units of time, one per stage at factor 1, so the longest view is the sum
// of the factors divided by 3. Factors of 1, 1 and 10 give 12 / 3 = 4.
void Envelope::update_time_range() {
    plot_.max_zoom = (values_.attack_range + values_.decay_range + values_.release_range) / 3.0f;
    plot_.zoom = std::min(plot_.zoom, plot_.max_zoom);
    // An offset of 0 shows the start, and negative offsets show later time. With a zoom of 1 and a
    // longest view of 4, it may run from -3 to 0. The zoom is limited first, which keeps the lower
    // bound from rising above 0, as clamp requires.
    plot_.offset = std::clamp(plot_.offset, plot_.zoom - plot_.max_zoom, 0.0f);
    update_data();
}

// The attack and decay handles move a duration and a level together, so both parameters count as
// dragged even when the pointer moves along one axis. The release handle has no level, since that
// stage ends at 0.
bool Envelope::is_dragging(std::size_t index) const {
    const auto is = [&](OperatorRow row) { return index == parameter_index(operator_index_, row); };
    const auto dragging = [](const EnvelopeDragger& handle) { return handle.status == DraggerStatus::Dragging; };
    return (dragging(attack_handle_) && (is(OperatorRow::AttackDuration) || is(OperatorRow::AttackVolume))) ||
           (dragging(decay_handle_) && (is(OperatorRow::DecayDuration) || is(OperatorRow::DecayVolume))) ||
           (dragging(release_handle_) && is(OperatorRow::ReleaseDuration));
}

void Envelope::zoom_in() {
    if (plot_.zoom > min_zoom) {
        plot_.zoom = std::max(plot_.zoom * 0.5f, min_zoom);
        const float total = total_length() / 3.0f;
        // Keep the centre in view when the envelope is longer than the new view.
        if (plot_.zoom <= total) {
            // Moves the start by half the new width, so the centre stays put: from zoom 1 at
            // offset 0 to zoom 0.5 at offset -0.25, which shows 0.25 to 0.75 of the former view.
            plot_.offset -= plot_.zoom * 0.5f;
        }
        plot_.offset = std::clamp(plot_.offset, plot_.zoom - plot_.max_zoom, 0.0f);
    }
    update_data();
}

void Envelope::zoom_out() {
    if (plot_.zoom < plot_.max_zoom) {
        // The old width is kept because the offset moves back by half of it. From zoom 0.5 at
        // offset -0.25 this gives zoom 1 at offset -0.25 + 0.25 = 0, undoing the step in zoom_in.
        // The two limits that follow keep the view within the time range.
        const float old_zoom = plot_.zoom;
        plot_.zoom = std::min(old_zoom * 2.0f, plot_.max_zoom);
        plot_.offset = std::min(plot_.offset + old_zoom * 0.5f, 0.0f);
        plot_.offset = std::max(plot_.offset, plot_.zoom - plot_.max_zoom);
    }
    update_data();
}

// Picks a view by the envelope's length in zoom units, starting at time 0. A total of 2.5 with a
// longest view of 4 widens the zoom from 1 to 2 to 4. A total above 0.5 and up to 1 stays at zoom
// 1.
void Envelope::fit() {
    plot_.zoom = 1.0f;
    plot_.offset = 0.0f;
    const float total = total_length() / 3.0f;
    // Longer than the x1 range: the narrowest doubling that shows it all.
    while (plot_.zoom < total && plot_.zoom < plot_.max_zoom) {
        plot_.zoom = std::min(plot_.zoom * 2.0f, plot_.max_zoom);
    }
    if (total <= 0.5f) {
        // The widest power-of-two view of which the envelope fills more than half.
        plot_.zoom = 1.0f / 64.0f;
        // For a total of 0.1, the halves 0.25 and 0.125 are too long and 0.0625 is not, so the
        // zoom becomes 0.125 and the envelope fills 0.8 of it. If even 0.015625 is not below the
        // total, the 1/64 set above stands.
        for (float zoom = 0.5f; zoom >= 0.03125f; zoom *= 0.5f) {
            if (zoom * 0.5f < total) {
                plot_.zoom = zoom;
                break;
            }
        }
    }
    update_data();
}

void Envelope::set_view(float zoom, float offset) {
    // The zoom comes from another envelope's view, whose stages may be longer:
    // this one goes as far as its own longest view.
    plot_.zoom = std::clamp(zoom, min_zoom, plot_.max_zoom);
    // The offset is limited after the zoom because its lower bound depends on it. A view of zoom 4
    // at offset -2, given to an envelope whose longest view is 1, becomes zoom 1 at offset 0.
    plot_.offset = std::clamp(offset, plot_.zoom - plot_.max_zoom, 0.0f);
    update_data();
}

// The stages are chained: each begins at the time and level where the one before it ends, with
// level 0 at both outer ends. A change to the attack therefore moves the later stages too, and all
// three paths are rebuilt together.
void Envelope::update_data() {
    const EnvelopeValues& v = values_;
    attack_path_ = make_stage_path(curve_table_, plot_, 0.0f, attack_length(), 0.0f, v.attack_end_value);
    decay_path_ =
        make_stage_path(curve_table_, plot_, attack_length(), decay_length(), v.attack_end_value, v.decay_end_value);
    release_path_ = make_stage_path(curve_table_, plot_, attack_length() + decay_length(), release_length(),
                                    v.decay_end_value, 0.0f);
    // Each handle sits at the end of its stage, so the handles must be placed after the paths are
    // made.
    attack_handle_.set_centre(attack_path_.end);
    decay_handle_.set_centre(decay_path_.end);
    release_handle_.set_centre(release_path_.end);
    cache_.clear();
}

// build_drawing paints into the cache, so a change to something it reads, a handle's status
// included, must be followed by cache_.clear() to become visible.
void Envelope::draw(toolkit::Frame& frame, toolkit::Rectangle) const {
    frame.draw(cache_.draw(frame.size(), [this](toolkit::Frame& f) { build_drawing(f); }));
}

// The order of painting matters: grid and curves first, then the white masks that cut them off at
// the sides, then the frame and the handles, which the masks would otherwise cover.
void Envelope::build_drawing(toolkit::Frame& frame) const {
    const float w = plot_.width;
    const float h = plot_.height;
    const float xl = plot_.left();
    const float xr = plot_.right();

    // The lines of each colour in one path: they lie on separate pixel
    // columns, so this draws what a stroke per line would, in two strokes.
    toolkit::Path minor_lines;
    toolkit::Path major_lines;
    std::vector<toolkit::CanvasText> labels;
    // Lines are placed at half coordinates because a stroke one unit wide, centred there, fills a
    // single row or column of pixels instead of blurring over two.
    for (const EnvelopeGridLine& line : envelope_time_grid(plot_)) {
        (line.major ? major_lines : minor_lines).move_to({line.x, 0.5f}).line_to({line.x, std::floor(h) + 0.5f});
        if (line.major) {
            toolkit::CanvasText label;
            label.content = line.label;
            label.position = line.label_position;
            labels.push_back(std::move(label));
        }
    }
    frame.stroke(minor_lines, {grid_color, 1.0f});
    frame.stroke(major_lines, {major_grid_color, 1.0f});
    for (toolkit::CanvasText& label : labels) {
        frame.fill_text(std::move(label));
    }

    for (const float y : {plot_.top_line(), plot_.bottom_line()}) {
        frame.stroke(toolkit::Path::line({xl, y}, {xr, y}), {volume_line_color, 1.0f});
    }

    for (const EnvelopeStagePath* stage : {&attack_path_, &decay_path_, &release_path_}) {
        toolkit::Path path;
        path.move_to(stage->start).bezier_curve_to(stage->control_1, stage->control_2, stage->end);
        frame.stroke(path, {toolkit::Color::black(), 1.0f});
    }

    // Curves and grid lines that run past the plot area are hidden at the sides.
    const auto mask = [&](toolkit::Point top_left, toolkit::Size size) {
        // The rectangle is stroked as well as filled, which widens the covered area by half a unit
        // on each side. The callers leave a gap of 1 to the plot's edge for this.
        const toolkit::Path path = toolkit::Path::rectangle_path(top_left, size);
        frame.fill(path, toolkit::Color::white());
        frame.stroke(path, {toolkit::Color::white(), 1.0f});
    };
    mask({0.0f, 0.0f}, {xl - 1.0f, h});
    mask({xr + 1.0f, 0.0f}, {w, h});

    // The centre of the last row inside the canvas: a height of 70 gives 69.5.
    const float bottom = std::floor(h - 1.0f) + 0.5f;
    const float full_height = std::floor(h) + 0.5f;
    const toolkit::Stroke frame_stroke{frame_color, 1.0f};
    frame.stroke(toolkit::Path::line({xl, 0.5f}, {xr, 0.5f}), frame_stroke);
    frame.stroke(toolkit::Path::line({xl, bottom}, {std::floor(xr) + 0.5f, bottom}), frame_stroke);
    frame.stroke(toolkit::Path::line({xl, 0.5f}, {xl, full_height}), frame_stroke);
    frame.stroke(toolkit::Path::line({xr, 0.5f}, {xr, full_height}), frame_stroke);

    // The handles are one of two small looks each, copied from pictures.
    for (const EnvelopeDragger* handle : {&attack_handle_, &decay_handle_, &release_handle_}) {
        // A handle whose stage ends outside the visible time is skipped, since it is painted after
        // the masks and nothing would hide it.
        if (handle->centre.x < xl || handle->centre.x > xr) {
            continue;
        }
        // Hovered and dragged handles share the active look, so going from one to the other needs
        // no third stamp.
        frame.stamp(handle_stamps_[handle->status == DraggerStatus::Normal ? 0 : 1], handle->centre);
    }
}

std::optional<Message> Envelope::on_event(const toolkit::Event& event, toolkit::Rectangle bounds, toolkit::Point) {
    using Kind = toolkit::Event::Kind;
    switch (event.kind) {
    case Kind::CursorMoved: return pointer_moved(event.position, bounds);
    case Kind::ButtonPressed:
        // The press is placed by the last CursorMoved position, not by the event's own. It must
        // lie within the bounds to start a drag.
        if (event.button == toolkit::MouseButton::Left && bounds.contains(last_cursor_position_)) {
            left_pressed(bounds);
        }
        return std::nullopt;
    case Kind::ButtonReleased:
        // The bounds are not tested here: a drag may end outside the canvas, and its release must
        // still be noticed.
        if (event.button == toolkit::MouseButton::Left) {
            left_released();
        }
        return std::nullopt;
    case Kind::CursorLeft: pointer_left(); return std::nullopt;
    default: return std::nullopt;
    }
}

void Envelope::left_pressed(toolkit::Rectangle bounds) {
    const toolkit::Point cursor = last_cursor_position_;
    const toolkit::Point local{cursor.x - bounds.x, cursor.y - bounds.y};
    // Where hit boxes overlap, the later stage wins: its handle is drawn on top.
    const auto grab = [&](EnvelopeDragger& handle, float duration, float end_value) {
        if (handle.status == DraggerStatus::Dragging || !handle.hit_box.contains(local)) {
            return false;
        }
        // The pointer's position and the values at the press are recorded, and later moves are
        // measured from them.
        handle.start_drag(cursor, duration, end_value);
        return true;
    };
    // The chain stops at the first handle that takes the press, so at most one starts to drag.
    if (!grab(release_handle_, values_.release_duration, 0.0f) &&
        !grab(decay_handle_, values_.decay_duration, values_.decay_end_value) &&
        !grab(attack_handle_, values_.attack_duration, values_.attack_end_value)) {
        // No handle was hit, so the press takes hold of the plot itself and the offset follows the
        // pointer from here.
        background_drag_ = {true, cursor, plot_.offset};
    }
    cache_.clear();
}

float Envelope::dragged_duration(const EnvelopeDragger& handle, toolkit::Point to, float range) const {
    // The handle stays under the pointer: a stage ten times as long moves a
    // tenth as much stored time per unit.
    const float moved = (to.x - handle.press_position.x) / drag_width / (17.0f / 19.0f) * plot_.zoom * 3.0f / range;
    // The move is added to the duration at the press, not to the current one, so a pointer that
    // overshoots a limit and comes back finds the handle under it again.
    return std::clamp(moved + handle.duration_at_press, min_duration, max_duration);
}

float Envelope::dragged_level(const EnvelopeDragger& handle, toolkit::Point to) const {
    // Screen coordinates grow downwards, hence the negative height. Moving up by 70 × 13 / 16 =
    // 56.875 raises the level by 1, its full range.
    const float moved = (to.y - handle.press_position.y) / -drag_height / (13.0f / 16.0f);
    return std::clamp(moved + handle.end_value_at_press, 0.0f, 1.0f);
}

std::optional<Message> Envelope::pointer_moved(toolkit::Point position, toolkit::Rectangle bounds) {
    // Stored before anything can return, because the next press depends on it.
    last_cursor_position_ = position;
    const toolkit::Point local{position.x - bounds.x, position.y - bounds.y};
    const auto hover = [&](EnvelopeDragger& handle) {
        if (handle.update_hover(local)) {
            cache_.clear();
        }
    };
    // Touches a hovered handle and leaves a dragged one alone, so passing over another handle
    // cannot end a drag.
    const auto unhover = [&](EnvelopeDragger& handle) {
        if (handle.status == DraggerStatus::Hover) {
            handle.status = DraggerStatus::Normal;
            cache_.clear();
        }
    };

    // A dragged handle returns at once with its message, so the handles after it do not change
    // their look meanwhile. The values are updated here first, and the curve follows without
    // waiting for the message to come round.
    if (attack_handle_.status == DraggerStatus::Dragging) {
        values_.attack_duration = dragged_duration(attack_handle_, position, values_.attack_range);
        values_.attack_end_value = dragged_level(attack_handle_, position);
        update_data();
        return message::SetParameters{{
            {parameter_index(operator_index_, OperatorRow::AttackDuration), values_.attack_duration},
            {parameter_index(operator_index_, OperatorRow::AttackVolume), values_.attack_end_value},
        }};
    }
    hover(attack_handle_);

    // Hover goes to the handle a press would grab.
    if (decay_handle_.hit_box.contains(local)) {
        unhover(attack_handle_);
    }
    if (decay_handle_.status == DraggerStatus::Dragging) {
        values_.decay_duration = dragged_duration(decay_handle_, position, values_.decay_range);
        values_.decay_end_value = dragged_level(decay_handle_, position);
        update_data();
        return message::SetParameters{{
            {parameter_index(operator_index_, OperatorRow::DecayDuration), values_.decay_duration},
            {parameter_index(operator_index_, OperatorRow::DecayVolume), values_.decay_end_value},
        }};
    }
    hover(decay_handle_);

    // The release handle takes precedence over the other two, just as it does in left_pressed.
    if (release_handle_.hit_box.contains(local)) {
        unhover(attack_handle_);
        unhover(decay_handle_);
    }
    if (release_handle_.status == DraggerStatus::Dragging) {
        values_.release_duration = dragged_duration(release_handle_, position, values_.release_range);
        // Vertical movement is ignored, as the release stage ends at level 0; one parameter
        // changes, so one value is sent.
        update_data();
        return message::SetParameter{parameter_index(operator_index_, OperatorRow::ReleaseDuration),
                                     values_.release_duration};
    }
    hover(release_handle_);

    // A drag across the full 266 shifts the offset by one zoom width, and the clamp stops it at
    // either end of the time range. The view is no parameter, so no message goes out;
    // EditorApplication notices the move when it compares the views on its next frame.
    if (background_drag_.active) {
        const float moved = (position.x - background_drag_.press_position.x) / drag_width * plot_.zoom;
        plot_.offset = std::clamp(moved + background_drag_.offset_at_press, plot_.zoom - plot_.max_zoom, 0.0f);
        update_data();
    }
    return std::nullopt;
}

// The pointer went out of the window, so it is over no handle any more. A drag
// goes on: the window keeps the pointer until the button is released.
void Envelope::pointer_left() {
    for (EnvelopeDragger* handle : {&attack_handle_, &decay_handle_, &release_handle_}) {
        if (handle->status == DraggerStatus::Hover) {
            handle->status = DraggerStatus::Normal;
            cache_.clear();
        }
    }
}

// A handle returns to Normal even with the pointer still over it; the next move can make it hover
// again. Once the status has changed, is_dragging turns false, which lets the editor close the
// host's gesture on its next frame.
void Envelope::left_released() {
    for (EnvelopeDragger* handle : {&release_handle_, &decay_handle_, &attack_handle_}) {
        if (handle->status == DraggerStatus::Dragging) {
            handle->status = DraggerStatus::Normal;
        }
    }
    background_drag_.active = false;
    cache_.clear();
}

} // namespace quenmira
