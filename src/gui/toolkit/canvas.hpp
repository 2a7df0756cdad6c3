#pragma once
// Canvas drawing: a Frame records paths, fills, strokes and text in the
// canvas's own coordinates ((0, 0) at its top-left corner); the renderer
// replays the record with cairo. A Cache keeps a recorded drawing until the
// program clears it, so unchanged geometry is not rebuilt every frame.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/toolkit/color.hpp"
#include "gui/toolkit/event.hpp"
#include "gui/toolkit/font.hpp"
#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

enum class Alignment { Start, Center, End };

// The share of the free room that lies before something placed with a.
constexpr float align_fraction(Alignment a) {
    return a == Alignment::Start ? 0.0f : a == Alignment::Center ? 0.5f : 1.0f;
}

struct PathSegment {
    enum class Kind { MoveTo, LineTo, CubicTo, Circle, Close };
    Kind kind = Kind::MoveTo;
    Point a;             // MoveTo/LineTo: the point; CubicTo: first control point; Circle: centre
    Point b;             // CubicTo: second control point
    Point c;             // CubicTo: end point
    float radius = 0.0f; // Circle
};

class Path {
public:
    Path& move_to(Point p);
    Path& line_to(Point p);
    Path& bezier_curve_to(Point control_a, Point control_b, Point to);
    Path& rectangle(Point top_left, Size size); // a closed sub-path
    Path& circle(Point center, float radius);   // a closed sub-path
    Path& close();

    static Path line(Point from, Point to);
    static Path rectangle_path(Point top_left, Size size);
    static Path circle_path(Point center, float radius);

    const std::vector<PathSegment>& segments() const { return segments_; }
    bool empty() const { return segments_.empty(); }

private:
    std::vector<PathSegment> segments_;
};

struct Stroke {
    Color color = Color::black();
    float width = 1.0f;
};

// Text drawn at a position; the alignments say which point of the text box
// lies at the position (Start: left/top edge). The box is one line per
// '\n'-separated line, each as high as the size.
struct CanvasText {
    std::string content;
    Point position;
    float size = default_text_size;
    FontFace face = FontFace::Regular;
    Color color = Color::black();
    Alignment horizontal = Alignment::Start;
    Alignment vertical = Alignment::Start;
};

struct FillCommand {
    Path path;
    Color color;
};

struct StrokeCommand {
    Path path;
    Stroke stroke;
};

struct TextCommand {
    CanvasText text;
};

class Stamp;

struct StampCommand {
    std::shared_ptr<const Stamp> stamp;
    Point at;
};

using DrawCommand = std::variant<FillCommand, StrokeCommand, TextCommand, StampCommand>;

// A finished, immutable drawing; cheap to copy.
class Geometry {
public:
    Geometry() = default;
    explicit Geometry(std::vector<DrawCommand> commands);
    const std::vector<DrawCommand>& commands() const;

private:
    std::shared_ptr<const std::vector<DrawCommand>> commands_;
};

// A small drawing around its own origin that a canvas puts down at places
// that change (a handle that follows a value). The painter draws it once
// into a picture per place within the pixel and copies that picture, which
// costs a fraction of filling and stroking the shapes again.
class Stamp {
public:
    // extent: where the drawing lies around the origin.
    Stamp(Geometry drawing, Rectangle extent);
    const Geometry& drawing() const { return drawing_; }
    Rectangle extent() const { return extent_; }
    std::uint64_t key() const { return key_; } // changes with the drawing

private:
    Geometry drawing_;
    Rectangle extent_;
    std::uint64_t key_;
};

// A stamp of path filled and outlined in a line one unit wide; bounds holds
// the path, the stamp's extent takes in the outline's outer half too.
std::shared_ptr<const Stamp> outlined_stamp(const Path& path, Color fill, Color outline, Rectangle bounds);

class Frame {
public:
    explicit Frame(Size size) : size_(size) {}

    Size size() const { return size_; }
    Point center() const { return {size_.width / 2.0f, size_.height / 2.0f}; }

    void fill(const Path& path, Color color);
    void fill_rectangle(Point top_left, Size size, Color color);
    void stroke(const Path& path, Stroke stroke);
    void fill_text(CanvasText text);
    void stamp(const std::shared_ptr<const Stamp>& stamp, Point at);
    void draw(const Geometry& geometry); // appends a cached drawing

    const std::vector<DrawCommand>& commands() const;
    Geometry into_geometry() &&;

private:
    // A cached drawing drawn into an empty frame is shared, not copied.
    void unshare();

    Size size_;
    std::vector<DrawCommand> commands_;
    std::optional<Geometry> shared_;
};

// Keeps the last drawing until clear() or until it is asked for another size.
class Cache {
public:
    void clear() { geometry_.reset(); }
    bool is_empty() const { return !geometry_.has_value(); }

    // The cached drawing, built with build(Frame&) first if there is none.
    template <class Build>
    Geometry draw(Size size, Build&& build) const {
        if (!geometry_ || size_ != size) {
            Frame frame(size);
            build(frame);
            geometry_ = std::move(frame).into_geometry();
            size_ = size;
        }
        return *geometry_;
    }

private:
    mutable std::optional<Geometry> geometry_;
    mutable Size size_;
};

// What a canvas element shows and how it reacts. The program object belongs
// to the application (it keeps the interaction state) and must outlive the
// element tree that refers to it. Every event of the window reaches every
// canvas, with the canvas's bounds in window coordinates, so a program can
// follow drags that leave its area; cursor is the pointer position.
class CanvasProgramBase {
public:
    virtual ~CanvasProgramBase() = default;
    // frame covers the canvas (frame.size() == bounds.size()), in canvas coordinates.
    virtual void draw(Frame& frame, Rectangle bounds) const = 0;
    virtual std::optional<std::any> handle_event(const Event& event, Rectangle bounds, Point cursor) = 0;
};

template <class Message>
class CanvasProgram : public CanvasProgramBase {
public:
    virtual std::optional<Message> on_event(const Event& /*event*/, Rectangle /*bounds*/, Point /*cursor*/) {
        return std::nullopt;
    }

private:
    std::optional<std::any> handle_event(const Event& event, Rectangle bounds, Point cursor) final {
        if (auto message = on_event(event, bounds, cursor)) {
            return std::any(std::move(*message));
        }
        return std::nullopt;
    }
};

} // namespace quenmira::toolkit
