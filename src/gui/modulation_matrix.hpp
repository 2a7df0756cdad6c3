#pragma once
// The routing diagram in the master block: the four operators as numbered
// squares on a diagonal, a line from each operator to the one it modulates and
// one down to the output bar, both coloured by the operator's volume and split
// by its additive share. Clicking a circle picks operator 3's or 4's target;
// dragging a square up or down changes that operator's volume.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "gui/message.hpp"
#include "gui/toolkit/canvas.hpp"
#include "gui/toolkit/element.hpp"

namespace quenmira {

struct SyncState;

// Sync values of the parameters the matrix shows (operators zero-based).
struct ModulationMatrixValues {
    std::array<double, 4> volumes{0.5, 0.0, 0.0, 0.0};
    std::array<double, 4> additive{1.0, 0.0, 0.0, 0.0}; // operator 0 has no parameter: always 1
    double operator_3_mod_out = 1.0;
    double operator_4_mod_out = 1.0;
};

enum class OperatorBoxStatus : std::uint8_t { Normal = 0, Hover = 1, Dragging = 2 };

struct OperatorBox {
    std::size_t operator_index = 0;
    toolkit::Rectangle square; // 14 x 14, canvas coordinates
    toolkit::Point centre;
    toolkit::Point label_position;
    OperatorBoxStatus status = OperatorBoxStatus::Normal;
    toolkit::Point last_cursor_position; // canvas coordinates
    toolkit::Point press_position;
    double volume_at_press = 0.0;
};

// The circle where a source operator's row meets a target operator's column.
struct ModulationBox {
    std::size_t source = 0; // zero-based operator indices
    std::size_t target = 0;
    toolkit::Rectangle rectangle; // 10 x 10
    toolkit::Point centre;
    std::optional<message::SetParameter> message; // absent: the fixed 2 -> 1 path
    bool active = false;
    bool hovered = false;
    bool pressed = false;
};

struct MatrixLine {
    toolkit::Path path;
    toolkit::Stroke stroke;
};

// Where an operator's square sits (canvas coordinates); the positions follow
// one rule from the operator's slot on the diagonal.
toolkit::Rectangle operator_square(std::size_t operator_index);
toolkit::Point operator_label_position(std::size_t operator_index);
toolkit::Rectangle modulation_box_rectangle(std::size_t source, std::size_t target);

// Strokes of an operator's two lines for its volume and additive sync values:
// the alpha splits the strength between the lines and fades to nothing at
// volume 0; the colour darkens from green to black above volume 0.5.
toolkit::Color additive_line_color(double volume, double additive);
toolkit::Color modulation_line_color(double volume, double additive);

class ModulationMatrix final : public toolkit::CanvasProgram<Message> {
public:
    static constexpr float canvas_width = 87.0f;
    static constexpr float canvas_height = 98.0f;

    explicit ModulationMatrix(const ModulationMatrixValues& values);
    // Reads the parameters of the bank's current preset.
    explicit ModulationMatrix(const SyncState& state);

    // The canvas element (87 x 98); this object must outlive the tree.
    toolkit::Element view();

    // A parameter update from the editor: operator volumes, additive shares,
    // feedback and the two mod-out targets. Answers whether the matrix takes
    // `parameter_index`.
    bool set_value(std::size_t parameter_index, double value);
    // Whether an operator square is being dragged to change this volume parameter.
    bool is_dragging(std::size_t parameter_index) const;

    // Zero-based target operator of operators 3 and 4 (index 2 and 3).
    std::size_t operator_3_target() const { return operator_3_target_; }
    std::size_t operator_4_target() const { return operator_4_target_; }
    const std::array<OperatorBox, 4>& operator_boxes() const { return operator_boxes_; }
    // In the order 4->3, 4->2, 4->1, 3->2, 3->1, 2->1.
    const std::array<ModulationBox, 6>& modulation_boxes() const { return modulation_boxes_; }
    // Zero-based operator n's lines; operator 0 has no modulation line.
    const MatrixLine& additive_line(std::size_t operator_index) const;
    const MatrixLine& modulation_line(std::size_t operator_index) const;
    bool has_cached_drawing() const { return !cache_.is_empty(); }

    void draw(toolkit::Frame& frame, toolkit::Rectangle bounds) const override;
    std::optional<Message> on_event(const toolkit::Event& event, toolkit::Rectangle bounds,
                                    toolkit::Point cursor) override;

private:
    void update_components();
    void build_drawing(toolkit::Frame& frame) const;
    // Each answers whether it ended the handling of the event.
    bool modulation_boxes_handle(const toolkit::Event& event, toolkit::Point position,
                                 std::optional<Message>& emitted);
    std::optional<Message> operator_boxes_handle(const toolkit::Event& event, toolkit::Point position);
    void pointer_left();

    toolkit::Cache cache_;
    ModulationMatrixValues values_;
    std::size_t operator_3_target_ = 1;
    std::size_t operator_4_target_ = 2;
    std::array<OperatorBox, 4> operator_boxes_;
    std::array<ModulationBox, 6> modulation_boxes_;
    toolkit::Path output_bar_;
    std::array<MatrixLine, 4> additive_lines_;                           // by operator index
    std::array<MatrixLine, 4> modulation_lines_;                         // by operator index; [0] unused
    std::array<std::shared_ptr<const toolkit::Stamp>, 3> square_stamps_; // by OperatorBoxStatus
    std::array<std::shared_ptr<const toolkit::Stamp>, 2> circle_stamps_; // open; active or hovered
};

} // namespace quenmira
