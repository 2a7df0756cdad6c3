/*
 * Translates between the catalogue's sync values, 0 to 1, and the plain values the host sees. The
 * same test, is_stepped, picks the unit in each direction and in the parameter's description, so
 * the range announced to the host and the values converted later agree. Text goes through the sync
 * value both ways.
 */
#include "clap/clap_parameters.hpp"

#include "instance/host_text.hpp"
#include "parameters/parameter_catalogue.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quenmira::clap {

namespace {

bool is_stepped(const UnitMapping& mapping) {
    return mapping.kind == UnitMapping::Kind::Steps || mapping.is_integer();
}

// The step index of a sync value: Choice and Toggle map to their position; Steps
// to the typed value's nearest step, whose sync value is position / (n - 1).
double step_of_sync(const UnitMapping& mapping, double sync) {
    // Rounding removes the floating-point error of the division: with 5 steps, a sync near 0.5
    // times 4 gives exactly step 2.
    if (mapping.kind == UnitMapping::Kind::Steps) {
        const double step_sync = mapping.sync_of_value(mapping.value_of_sync(sync));
        return std::round(step_sync * static_cast<double>(mapping.count - 1));
    }
    return mapping.value_of_sync(sync);
}

// Blocks count from 0 and names from 1, so block 0 of the operators is "Operator 1". Slot leaves
// the switch and takes the return at the end.
std::string module_of(const ParameterAddress& address) {
    const std::string number = std::to_string(address.block + 1);
    switch (address.group) {
    case ParameterAddress::Group::Master: return "Master";
    case ParameterAddress::Group::Operator: return "Operator " + number;
    case ParameterAddress::Group::Lfo: return "LFO " + number;
    case ParameterAddress::Group::Slot: break;
    }
    return "Modulation " + number;
}

constexpr std::uint32_t per_voice_modulation =
    CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID | CLAP_PARAM_IS_MODULATABLE_PER_KEY |
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL | CLAP_PARAM_IS_MODULATABLE_PER_PORT;
constexpr std::uint32_t per_voice_automation = CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID | CLAP_PARAM_IS_AUTOMATABLE_PER_KEY |
                                               CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL |
                                               CLAP_PARAM_IS_AUTOMATABLE_PER_PORT;

} // namespace

// A difference, so it keeps its sign and is not clamped: with 5 steps, an amount of −2 becomes
// −0.5.
double sync_offset_from_plain(std::size_t index, double amount) {
    const UnitMapping mapping = row_value(index).mapping;
    return is_stepped(mapping) ? amount / static_cast<double>(mapping.count - 1) : amount;
}

bool parameter_info(std::size_t index, clap_param_info& info) {
    if (index >= parameter_count) {
        return false;
    }
    const RowValue row = row_value(index);
    info = clap_param_info{};
    info.id = static_cast<clap_id>(index);
    info.flags = row.automatable ? std::uint32_t{CLAP_PARAM_IS_AUTOMATABLE} : 0u;
    // The slots' targets are evaluated per voice: a host may modulate and set them per note.
    if (modulation_target_of_parameter(index)) {
        // The per-note automation bits are added only where the row is automatable at all;
        // modulation does not depend on that.
        info.flags |= per_voice_modulation | (row.automatable ? per_voice_automation : 0u);
    }
    if (is_stepped(row.mapping)) {
        info.flags |= CLAP_PARAM_IS_STEPPED;
        if (row.mapping.kind != UnitMapping::Kind::Steps) {
            info.flags |= CLAP_PARAM_IS_ENUM;
        }
    }
    copy_to_host_buffer(parameter_name(index), info.name, sizeof info.name);
    copy_to_host_buffer(module_of(parameter_addresses[index]), info.module, sizeof info.module);
    info.min_value = 0.0;
    info.max_value = is_stepped(row.mapping) ? static_cast<double>(row.mapping.count - 1) : 1.0;
    // Converted like any other value, so that the default lies in the same units as the range
    // above.
    info.default_value = plain_from_sync(index, row.default_sync);
    return true;
}

double sync_from_plain(std::size_t index, double plain) {
    const UnitMapping mapping = row_value(index).mapping;
    if (!is_stepped(mapping)) {
        // NaN is tested first because std::clamp would let it through.
        return std::isnan(plain) ? 0.0 : std::clamp(plain, 0.0, 1.0);
    }
    const double last = static_cast<double>(mapping.count - 1);
    // Stepped values are truncated, as CLAP says.
    const double step = std::isnan(plain) ? 0.0 : std::trunc(std::clamp(plain, 0.0, last));
    return position_sync(mapping, static_cast<std::size_t>(step));
}

double plain_from_sync(std::size_t index, double sync) {
    const UnitMapping mapping = row_value(index).mapping;
    return is_stepped(mapping) ? step_of_sync(mapping, sync) : sync;
}

std::string plain_to_text(std::size_t index, double plain) {
    return row_value(index).text_from_value(sync_from_plain(index, plain));
}

std::optional<double> text_to_plain(std::size_t index, std::string_view text) {
    const RowValue row = row_value(index);
    // A row without a parser cannot take typed text, which the caller sees as no value.
    if (row.value_from_text == nullptr) {
        return std::nullopt;
    }
    const std::optional<double> sync = row.value_from_text(text);
    if (!sync) {
        return std::nullopt;
    }
    return plain_from_sync(index, *sync);
}

} // namespace quenmira::clap
