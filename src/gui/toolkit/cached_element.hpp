#pragma once
// A widget's element kept between views and built again only after the
// widget changed what it shows. Elements are immutable and refer to state by
// pointer (a knob's position is read when painting), so a kept element stays
// right until the widget's own data (texts, choices) changes.
#include <optional>
#include <utility>

#include "gui/toolkit/element.hpp"

namespace quenmira::toolkit {

class CachedElement {
public:
    template <class Build>
    Element get(Build&& build) {
        if (!element_) {
            element_ = std::forward<Build>(build)();
        }
        return *element_;
    }
    void invalidate() { element_.reset(); }

private:
    std::optional<Element> element_;
};

} // namespace quenmira::toolkit
