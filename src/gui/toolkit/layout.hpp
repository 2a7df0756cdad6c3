#pragma once
// Layout: the sizes and window positions of every element of a tree.
#include <string_view>
#include <vector>

#include "gui/toolkit/element.hpp"
#include "gui/toolkit/geometry.hpp"

namespace quenmira::toolkit {

struct LayoutNode {
    Rectangle bounds; // window coordinates
    const detail::Node* node = nullptr;
    std::vector<LayoutNode> children;
};

// Lays out root at the window's top-left corner within a window of the given
// size. The returned nodes point into root, which must outlive them.
LayoutNode layout(const Element& root, Size window);
LayoutNode layout(Element&& root, Size window) = delete; // the nodes would dangle

// First node in depth-first order with this id, whose text is content, or
// that is a canvas drawn by program.
const LayoutNode* find_by_id(const LayoutNode& root, std::string_view id);
const LayoutNode* find_text(const LayoutNode& root, std::string_view content);
const LayoutNode* find_canvas(const LayoutNode& root, const CanvasProgramBase* program);

} // namespace quenmira::toolkit
