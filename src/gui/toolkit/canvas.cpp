/*
 * Records drawing calls as a list of commands and hands that list on without copying where it can.
 * Path methods append segments, Frame methods append commands that own their path or text, and
 * into_geometry() moves the list into a shared constant vector. A frame whose first content is a
 * finished geometry just refers to it. Methods that append call unshare() first, so shared_ and
 * commands_ never both hold content.
 */
#include "gui/toolkit/canvas.hpp"

#include "gui/toolkit/look_hash.hpp"

namespace quenmira::toolkit {
namespace {

PathSegment segment(PathSegment::Kind kind, Point a = {}, Point b = {}, Point c = {}) {
    PathSegment s;
    s.kind = kind;
    s.a = a;
    s.b = b;
    s.c = c;
    return s;
}

} // namespace

Path& Path::move_to(Point p) {
    segments_.push_back(segment(PathSegment::Kind::MoveTo, p));
    return *this;
}

Path& Path::line_to(Point p) {
    segments_.push_back(segment(PathSegment::Kind::LineTo, p));
    return *this;
}

Path& Path::bezier_curve_to(Point control_a, Point control_b, Point to) {
    segments_.push_back(segment(PathSegment::Kind::CubicTo, control_a, control_b, to));
    return *this;
}

// The corners run clockwise, as y grows downward, and close() adds the fourth side.
Path& Path::rectangle(Point top_left, Size size) {
    move_to(top_left);
    line_to({top_left.x + size.width, top_left.y});
    line_to({top_left.x + size.width, top_left.y + size.height});
    line_to({top_left.x, top_left.y + size.height});
    return close();
}

Path& Path::circle(Point center, float radius) {
    PathSegment circle = segment(PathSegment::Kind::Circle, center);
    circle.radius = radius;
    segments_.push_back(circle);
    return *this;
}

Path& Path::close() {
    segments_.push_back(segment(PathSegment::Kind::Close));
    return *this;
}

Path Path::line(Point from, Point to) {
    Path p;
    p.move_to(from).line_to(to);
    return p;
}

Path Path::rectangle_path(Point top_left, Size size) {
    Path p;
    p.rectangle(top_left, size);
    return p;
}

Path Path::circle_path(Point center, float radius) {
    Path p;
    p.circle(center, radius);
    return p;
}

Geometry::Geometry(std::vector<DrawCommand> commands)
    : commands_(std::make_shared<const std::vector<DrawCommand>>(std::move(commands))) {}

// The key is worked out once, here, since neither the drawing nor the extent changes afterwards.
Stamp::Stamp(Geometry drawing, Rectangle extent) : drawing_(std::move(drawing)), extent_(extent) {
    LookHash h;
    h.add(std::string_view("stamp"));
    h.add(extent_);
    h.add(drawing_.commands());
    key_ = h.value();
}

// The frame's size is zero because only its recorded commands are used. The fill comes first, so
// the outline's inner half lies over it.
std::shared_ptr<const Stamp> outlined_stamp(const Path& path, Color fill, Color outline, Rectangle bounds) {
    Frame frame({0.0f, 0.0f});
    frame.fill(path, fill);
    frame.stroke(path, {outline, 1.0f});
    return std::make_shared<const Stamp>(std::move(frame).into_geometry(), bounds.expanded(1.0f));
}

// A default-constructed geometry has no vector; it answers with one static empty list, so callers
// need no null check.
const std::vector<DrawCommand>& Geometry::commands() const {
    static const std::vector<DrawCommand> none;
    return commands_ ? *commands_ : none;
}

void Frame::fill(const Path& path, Color color) {
    unshare();
    commands_.push_back(FillCommand{path, color});
}

void Frame::fill_rectangle(Point top_left, Size size, Color color) {
    unshare();
    commands_.push_back(FillCommand{Path::rectangle_path(top_left, size), color});
}

void Frame::stroke(const Path& path, Stroke stroke) {
    unshare();
    commands_.push_back(StrokeCommand{path, stroke});
}

void Frame::fill_text(CanvasText text) {
    unshare();
    commands_.push_back(TextCommand{std::move(text)});
}

void Frame::stamp(const std::shared_ptr<const Stamp>& stamp, Point at) {
    unshare();
    // The command's copy of the pointer keeps the stamp alive for as long as the drawing exists.
    commands_.emplace_back(std::in_place_type<StampCommand>, stamp, at);
}

void Frame::draw(const Geometry& geometry) {
    // Only an untouched frame can share. A shared geometry counts as content even when it has no
    // commands, so a second draw() takes the copying path below.
    if (commands_.empty() && !shared_) {
        shared_ = geometry;
        return;
    }
    unshare();
    const auto& more = geometry.commands();
    commands_.insert(commands_.end(), more.begin(), more.end());
}

const std::vector<DrawCommand>& Frame::commands() const { return shared_ ? shared_->commands() : commands_; }

void Frame::unshare() {
    if (shared_) {
        // This has to be a copy: other Geometry objects may refer to the same constant vector.
        commands_ = shared_->commands();
        shared_.reset();
    }
}

Geometry Frame::into_geometry() && {
    // Returns the very vector that was drawn in, so passing a cached drawing through a frame
    // copies no commands.
    if (shared_) {
        return *std::move(shared_);
    }
    return Geometry(std::move(commands_));
}

} // namespace quenmira::toolkit
