/*
 * Makes element nodes and settles, before a node becomes constant, whether it fills an axis
 * through its children. Children are finished elements with their own flags set, so looking one
 * level down covers any depth.
 */
#include "gui/toolkit/element.hpp"

namespace quenmira::toolkit {
namespace {

const std::shared_ptr<const detail::Node>& empty_node() {
    static const auto node = std::make_shared<const detail::Node>();
    return node;
}

} // namespace

Element::Element() : node_(empty_node()) {}

namespace {

bool fills(const detail::Node& node, bool horizontal) {
    const Length own = horizontal ? node.width : node.height;
    // An explicit length decides alone: a fixed-width row does not fill, even with a Fill child.
    if (own.kind != Length::Kind::Shrink) {
        return own.kind == Length::Kind::Fill;
    }
    return horizontal ? node.fills_width : node.fills_height;
}

// Whether a shrinking node fills an axis because one of its children does.
void find_fills(detail::Node& node) {
    // Other kinds keep both flags false, even a button around a filling child.
    if (!std::holds_alternative<detail::FlexData>(node.data) &&
        !std::holds_alternative<detail::ContainerData>(node.data)) {
        return;
    }
    for (const Element& child : node.children) {
        node.fills_width = node.fills_width || fills(child.node(), true);
        node.fills_height = node.fills_height || fills(child.node(), false);
    }
}

} // namespace

Element::Element(detail::Node node) {
    find_fills(node);
    node_ = std::make_shared<const detail::Node>(std::move(node));
}

} // namespace quenmira::toolkit
