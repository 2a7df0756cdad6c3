/*
 * Loads the embedded faces through FreeType, hands them to cairo and measures text with them. The
 * faces and the text options sit in one registry, built on first use and shared by drawing and
 * measuring, so both see the same metrics. A width request goes through a mutex-guarded cache and
 * reaches cairo only on a miss. Sizes come in as line heights and are turned into em sizes from
 * the face's own ascent and descent before cairo sees them.
 */
#include "gui/toolkit/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "embedded_data.hpp"
#include "gui/toolkit/font_registry.hpp"

QUENMIRA_EMBEDDED(open_sans_regular)
QUENMIRA_EMBEDDED(open_sans_semibold)
QUENMIRA_EMBEDDED(open_sans_bold)

namespace quenmira::toolkit {
namespace {

struct LoadedFace {
    cairo_font_face_t* cairo = nullptr;
    double ascent = 0.0;  // em units
    double descent = 0.0; // em units, positive below the baseline
};

struct Registry {
    FT_Library library = nullptr;
    std::array<LoadedFace, 3> faces;
    cairo_font_options_t* options = nullptr;
};

// FreeType reads from the given bytes without copying them, so they must stay valid as long as the
// face does; the embedded data lives for the whole process.
LoadedFace load_face(FT_Library library, std::span<const unsigned char> data) {
    FT_Face ft_face = nullptr;
    if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &ft_face) != 0) {
        // The fonts are part of the binary; without them nothing can be drawn.
        std::fputs("quenmira: embedded font data is unreadable\n", stderr);
        std::abort();
    }
    LoadedFace face;
    face.cairo = cairo_ft_font_face_create_for_ft_face(ft_face, 0);
    face.ascent = static_cast<double>(ft_face->ascender) / ft_face->units_per_EM;
    // FreeType gives the descender as negative below the baseline, so the sign is flipped: -500 at
    // 2000 units per em becomes 0.25.
    face.descent = -static_cast<double>(ft_face->descender) / ft_face->units_per_EM;
    return face;
}

Registry* create_registry() {
    auto* registry = new Registry;
    if (FT_Init_FreeType(&registry->library) != 0) {
        std::fputs("quenmira: FreeType could not be initialised\n", stderr);
        std::abort();
    }
    // The slots follow the order of the FontFace enumerators, because loaded() uses the
    // enumerator's value as the index. A new face needs a slot here and a larger array.
    registry->faces[0] = load_face(registry->library, embedded_open_sans_regular());
    registry->faces[1] = load_face(registry->library, embedded_open_sans_semibold());
    registry->faces[2] = load_face(registry->library, embedded_open_sans_bold());
    registry->options = cairo_font_options_create();
    cairo_font_options_set_antialias(registry->options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(registry->options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(registry->options, CAIRO_HINT_METRICS_OFF);
    return registry;
}

const Registry& registry() {
    // Initialisation of a local static runs once even when several threads arrive together.
    // Holding a pointer means no destructor runs at exit.
    static Registry* const instance = create_registry();
    return *instance;
}

const LoadedFace& loaded(FontFace face) { return registry().faces[static_cast<std::size_t>(face)]; }

} // namespace

namespace detail {

cairo_font_face_t* cairo_face(FontFace face) { return loaded(face).cairo; }

const cairo_font_options_t* text_options() { return registry().options; }

} // namespace detail

namespace {

// Asks cairo for the advance with an identity device matrix, so the result is in logical units and
// doesn't depend on the window's scale. The advance, unlike the ink extents, also counts leading
// and trailing spaces.
float measure(std::string_view line, float size, FontFace face) {
    cairo_matrix_t font_matrix;
    cairo_matrix_t identity;
    const double em = em_size(size, face);
    cairo_matrix_init_scale(&font_matrix, em, em);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* font =
        cairo_scaled_font_create(detail::cairo_face(face), &font_matrix, &identity, detail::text_options());
    cairo_text_extents_t extents;
    // Cairo expects a terminated string, which a string_view doesn't promise, hence the copy.
    std::string text(line);
    cairo_scaled_font_text_extents(font, text.c_str(), &extents);
    cairo_scaled_font_destroy(font);
    return static_cast<float>(extents.x_advance);
}

// The editor lays out the same few hundred labels whenever its view changes;
// measuring each through cairo again would cost more than the rest of the
// layout, and so would a lookup that allocates its key.
class WidthCache {
public:
    float width(std::string_view line, float size, FontFace face) {
        const KeyView key{line, size, face};
        // The lock is held through the measuring too, so two threads can't measure and insert the
        // same text at once.
        std::lock_guard lock(mutex_);
        if (auto found = widths_.find(key); found != widths_.end()) {
            return found->second;
        }
        // A full cache is emptied as a whole, which bounds its memory without tracking the age of
        // entries; labels still in use are measured again on their next request.
        if (widths_.size() >= max_entries) {
            widths_.clear();
        }
        const float w = measure(line, size, face);
        widths_.emplace(Key{std::string(line), size, face}, w);
        return w;
    }

private:
    // Borrows the caller's text for the lookup alone; the stored Key owns its copy. Sizes compare
    // exactly, so 14.0 and 14.1 are separate entries.
    struct KeyView {
        std::string_view text;
        float size;
        FontFace face;
        friend bool operator==(const KeyView&, const KeyView&) = default;
    };
    struct Key {
        std::string text;
        float size;
        FontFace face;
        operator KeyView() const { return {text, size, face}; }
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const {
            return std::hash<std::string_view>{}(k.text) ^ (std::hash<float>{}(k.size) * 31u) ^
                   static_cast<std::size_t>(k.face);
        }
        // Hashes through the view, since a stored key and a borrowed one with equal contents must
        // give the same hash for the lookup to find it.
        std::size_t operator()(const Key& k) const { return (*this)(KeyView(k)); }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(const KeyView& a, const KeyView& b) const { return a == b; }
    };

    static constexpr std::size_t max_entries = 8192;
    std::mutex mutex_;
    std::unordered_map<Key, float, KeyHash, KeyEqual> widths_;
};

} // namespace

float text_width(std::string_view line, float size, FontFace face) {
    if (line.empty() || size <= 0.0f) {
        return 0.0f;
    }
    static WidthCache cache;
    return cache.width(line, size, face);
}

// With an ascent of 1.0 and a descent of 0.25, a size of 20 gives 20 / 1.25 = 16, and the baseline
// then lies 16 below the top of the line.
float em_size(float size, FontFace face) {
    const LoadedFace& f = loaded(face);
    return static_cast<float>(size / (f.ascent + f.descent));
}

float baseline_offset(float size, FontFace face) {
    // The ascent + descent box fills the line box exactly.
    return static_cast<float>(loaded(face).ascent * em_size(size, face));
}

} // namespace quenmira::toolkit
