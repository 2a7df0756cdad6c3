#pragma once
// A titled group of radio buttons for a parameter of a few values, generic
// over its value type P (which supplies from_sync, to_sync, format and get)
// and the number of choices; BooleanPicker is the pair of a two-valued one.
// The labels are the value type's texts in upper case.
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

template <class P, std::size_t N>
class RadioPicker {
public:
    static constexpr float default_width = 56.0f;

    // options in display order; the selection is read from the current preset.
    // Wider than a knob only where a label needs it.
    RadioPicker(const SyncState& state, std::size_t parameter_index, std::string title, std::array<P, N> options,
                float width = default_width)
        : title_(std::move(title)),
          options_(options),
          selected_(P::from_sync(state.bank.current_preset().parameters[parameter_index].value.get())),
          parameter_index_(parameter_index),
          width_(width) {}

    void set_value(double sync_value) {
        selected_ = P::from_sync(sync_value);
        element_.invalidate();
    }

    // Position of the chosen option among the options, if it is one of them.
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

    // Column 56 (or the given width) wide: title, 14 blank, the radio buttons 4 apart.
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
            .width(width_)
            .align_items(tk::Alignment::Center)
            .push(tk::Text(title_).face(tk::FontFace::Semibold).align_x(tk::Alignment::Center))
            .push(tk::Space::with_height(14.0f))
            .push(std::move(radios));
    }

    std::string title_;
    std::array<P, N> options_;
    P selected_;
    std::size_t parameter_index_;
    float width_;
    toolkit::CachedElement element_;
};

template <class P>
using BooleanPicker = RadioPicker<P, 2>;

} // namespace quenmira
