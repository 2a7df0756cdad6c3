#pragma once
// The envelope editor of one operator: the attack, decay and release curves on
// a zoomable time grid, with a handle at the end of each stage that the user
// drags to change the stage's time and level. Times are sync values (one sync
// unit is 4 seconds), drawn in real time: a stage of range x10 ten times as
// long as its stored time. The canvas is 266 x 70 with second labels in the 14
// units below it.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "gui/envelope_dragger.hpp"
#include "gui/envelope_stage_path.hpp"
#include "gui/message.hpp"
#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/element.hpp"

namespace quenmira {

struct SyncState;

// The five envelope parameters of one operator, as sync values.
struct EnvelopeValues {
    float attack_duration = 0.001f;
    float attack_end_value = 1.0f;
    float decay_duration = 0.001f;
    float decay_end_value = 1.0f;
    float release_duration = 0.0625f;
    // Each stage's time factor, 1 or 10 (the stage range parameters).
    float attack_range = 1.0f;
    float decay_range = 1.0f;
    float release_range = 1.0f;
};

class Envelope final : public toolkit::CanvasProgram<Message> {
public:
    static constexpr float canvas_width = 266.0f;
    static constexpr float canvas_height = 70.0f;
    // The second labels sit in this strip below the canvas, part of its drawing area.
    static constexpr float label_strip_height = 14.0f;
    static constexpr float initial_zoom = 0.25f;
    static constexpr float min_zoom = 1.0f / 128.0f;

    // Durations below 0.001 are raised to 0.001.
    Envelope(std::size_t operator_index, const EnvelopeValues& values);
    // Reads the five parameters of the bank's current preset.
    Envelope(const SyncState& state, std::size_t operator_index);

    // The canvas element (266 x 70, drawing into the label strip below it too);
    // this object must outlive the tree.
    toolkit::Element view();

    // A parameter update from the editor. Answers whether `parameter_index` is
    // one of this operator's envelope parameters. The time of a stage whose
    // handle is being dragged is ignored, so the drag is not undone by its own
    // messages coming back; levels always apply.
    bool set_value(std::size_t parameter_index, double value);
    // Whether a handle drag is changing the parameter.
    bool is_dragging(std::size_t parameter_index) const;

    // View operations (the strip's buttons and ShareEnvelopeViewport).
    void zoom_in();
    void zoom_out();
    void fit();
    void set_view(float zoom, float offset);
    float zoom() const { return plot_.zoom; }
    float offset() const { return plot_.offset; }
    // The widest zoom: the three stages at their longest in their ranges.
    float max_zoom() const { return plot_.max_zoom; }

    std::size_t operator_index() const { return operator_index_; }
    EnvelopeValues values() const { return values_; }
    const EnvelopeStagePath& attack_path() const { return attack_path_; }
    const EnvelopeStagePath& decay_path() const { return decay_path_; }
    const EnvelopeStagePath& release_path() const { return release_path_; }
    const EnvelopeDragger& attack_handle() const { return attack_handle_; }
    const EnvelopeDragger& decay_handle() const { return decay_handle_; }
    const EnvelopeDragger& release_handle() const { return release_handle_; }
    const ViewportDrag& background_drag() const { return background_drag_; }
    // Whether a drawing is cached (false after anything drawn changed).
    bool has_cached_drawing() const { return !cache_.is_empty(); }

    void draw(toolkit::Frame& frame, toolkit::Rectangle bounds) const override;
    std::optional<Message> on_event(const toolkit::Event& event, toolkit::Rectangle bounds,
                                    toolkit::Point cursor) override;

private:
    void update_data();
    // After a range changed: the view's limits follow the longest envelope.
    void update_time_range();
    // Real length of each stage, in sync units.
    float attack_length() const { return values_.attack_duration * values_.attack_range; }
    float decay_length() const { return values_.decay_duration * values_.decay_range; }
    float release_length() const { return values_.release_duration * values_.release_range; }
    float total_length() const { return attack_length() + decay_length() + release_length(); }
    void build_drawing(toolkit::Frame& frame) const;
    void left_pressed(toolkit::Rectangle bounds);
    std::optional<Message> pointer_moved(toolkit::Point position, toolkit::Rectangle bounds);
    void left_released();
    void pointer_left();
    // New (duration, level) of a handle dragged to the window position `to`;
    // the duration in stored units of a stage of time factor `range`.
    float dragged_duration(const EnvelopeDragger& handle, toolkit::Point to, float range) const;
    float dragged_level(const EnvelopeDragger& handle, toolkit::Point to) const;

    EnvelopeCurveTable curve_table_;
    toolkit::Cache cache_;
    std::size_t operator_index_;
    EnvelopeValues values_;
    EnvelopePlot plot_;
    EnvelopeStagePath attack_path_;
    EnvelopeStagePath decay_path_;
    EnvelopeStagePath release_path_;
    EnvelopeDragger attack_handle_;
    EnvelopeDragger decay_handle_;
    EnvelopeDragger release_handle_;
    toolkit::Point last_cursor_position_; // window coordinates
    ViewportDrag background_drag_;
    std::array<std::shared_ptr<const toolkit::Stamp>, 2> handle_stamps_; // normal; hovered or dragged
};

} // namespace quenmira
