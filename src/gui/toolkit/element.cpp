#include "gui/toolkit/element.hpp"

namespace quenmira::toolkit {
namespace {

const std::shared_ptr<const detail::Node>& empty_node()
{
    static const auto node = std::make_shared<const detail::Node>();
    return node;
}

} // namespace

Element::Element() : node_(empty_node()) {}

Element::Element(detail::Node node) : node_(std::make_shared<const detail::Node>(std::move(node))) {}

} // namespace quenmira::toolkit
