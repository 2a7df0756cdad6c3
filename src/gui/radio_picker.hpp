#pragma once
// A titled pair of radio buttons for a two-valued parameter, generic over its
// value type P (which supplies from_sync, to_sync, format and get). The labels
// are the value type's texts in upper case.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "gui/message.hpp"
#include "gui/text_case.hpp"
#include "gui/toolkit/cached_element.hpp"
#include "gui/toolkit/element.hpp"
#include "preset_bank/sync_state.hpp"

namespace quenmira {

// The element id of a picker's radio button, for finding it in a laid-out tree.
inline std::string radio_id(std::size_t parameter_index, std::size_t option) {
    return "radio-" + std::to_string(parameter_index) + "-" + std::to_string(option);
}

template <class P>
class BooleanPicker {
public:
    static constexpr float width = 56.0f;

    // options in display order; the selection is read from the current preset.
    BooleanPicker(const SyncState& state, std::size_t parameter_index, std::string title, std::array<P, 2> options)
        : title_(std::move(title)),
          options_(options),
          selected_(P::from_sync(state.bank.current_preset().parameters[parameter_index].value.get())),
          parameter_index_(parameter_index) {}

    void set_value(double sync_value) {
        selected_ = P::from_sync(sync_value);
        element_.invalidate();
    }

    // Position of the chosen option among the two, if it is one of them.
    std::optional<std::size_t> selected_position() const {
        for (std::size_t i = 0; i < options_.size(); ++i) {
            if (options_[i].get() == selected_.get()) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::size_t parameter_index() const { return parameter_index_; }
    const std::string& title() const { return title_; }
    std::string label(std::size_t option) const { return to_upper_ascii(options_[option].format()); }

    // Column 56 wide: title, 14 blank, the two radio buttons 4 apart.
    toolkit::Element view() {
        return element_.get([this] { return build_view(); });
    }

private:
    toolkit::Element build_view() const {
        namespace tk = toolkit;
        tk::Column radios;
        radios.spacing(4.0f);
        const auto chosen = selected_position();
        for (std::size_t i = 0; i < options_.size(); ++i) {
            const Message choice = message::SetParameter{parameter_index_, options_[i].to_sync()};
            radios.push(tk::Radio<Message>(label(i), chosen == i, choice)
                            .circle_size(14.0f)
                            .spacing(4.0f)
                            .text_size(14.0f)
                            .id(radio_id(parameter_index_, i)));
        }
        return tk::Column()
            .width(width)
            .align_items(tk::Alignment::Center)
            .push(tk::Text(title_).face(tk::FontFace::Semibold).align_x(tk::Alignment::Center))
            .push(tk::Space::with_height(14.0f))
            .push(std::move(radios));
    }

    std::string title_;
    std::array<P, 2> options_;
    P selected_;
    std::size_t parameter_index_;
    toolkit::CachedElement element_;
};

} // namespace quenmira
