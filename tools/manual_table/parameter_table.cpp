#include "parameter_table.hpp"

#include "lv2/parameter_ports.hpp"

#include <stdexcept>
#include <vector>

namespace quenmira::manual {

namespace {

// Choices up to this many are listed by name; longer lists show their ends.
constexpr std::size_t listed_choice_limit = 5;

std::string group_name(const ParameterAddress& address) {
    switch (address.group) {
    case ParameterAddress::Group::Master: return "Master";
    case ParameterAddress::Group::Operator: return "Operator " + std::to_string(address.block + 1);
    case ParameterAddress::Group::Lfo: break;
    }
    return "LFO " + std::to_string(address.block + 1);
}

std::string unit_name(lv2::PortUnit unit) {
    switch (unit) {
    case lv2::PortUnit::Decibel: return "dB";
    case lv2::PortUnit::Hertz: return "Hz";
    case lv2::PortUnit::Second: return "seconds";
    case lv2::PortUnit::Percent: return "%";
    case lv2::PortUnit::None: break;
    }
    return "—";
}

// The display texts of the choices or steps, those of a stepped parameter
// without the "-inf dB" floor point of a continuous one.
std::vector<std::string> step_labels(const lv2::ControlPortDescription& port) {
    std::vector<std::string> labels;
    if (port.enumeration) {
        for (const lv2::ScalePoint& point : port.scale_points) {
            labels.push_back(point.label);
        }
    }
    return labels;
}

std::string range_text(const SyncParameter& parameter, const lv2::ControlPortDescription& port,
                       const std::vector<std::string>& labels) {
    if (port.toggled) {
        return parameter.text_from_value(0.0) + ", " + parameter.text_from_value(1.0);
    }
    if (!labels.empty() && labels.size() <= listed_choice_limit) {
        std::string text;
        for (const std::string& label : labels) {
            text += (text.empty() ? "" : ", ") + label;
        }
        return text;
    }
    return parameter.text_from_value(0.0) + " … " + parameter.text_from_value(1.0);
}

std::string kind_text(const lv2::ControlPortDescription& port, const std::vector<std::string>& labels) {
    if (port.toggled) {
        return "switch";
    }
    if (!labels.empty()) {
        return std::to_string(labels.size()) + (port.integer ? " choices" : " steps");
    }
    return unit_name(port.unit);
}

// A table cell: a '|' in a text would end the cell.
std::string cell(std::string text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '|') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

} // namespace

std::string parameter_table_markdown() {
    const SyncParameterList catalogue = create_parameters();
    const std::vector<lv2::ControlPortDescription> ports = lv2::describe_control_ports();
    std::string table = "| # | name | group | meaning | range | unit or steps | default |\n"
                        "|---|---|---|---|---|---|---|\n";
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        const SyncParameter& parameter = catalogue[index];
        const std::string_view meaning = parameter_meaning(parameter_addresses[index]);
        if (meaning.empty()) {
            throw std::runtime_error("parameter " + std::to_string(index) + " \"" + parameter.name +
                                     "\" has no meaning in tools/manual_table/parameter_meaning.cpp");
        }
        const std::vector<std::string> labels = step_labels(ports[index]);
        table += "| " + std::to_string(index) + " | " + cell(parameter.name) + " | " +
                 group_name(parameter_addresses[index]) + " | " + cell(std::string(meaning)) + " | " +
                 cell(range_text(parameter, ports[index], labels)) + " | " + kind_text(ports[index], labels) + " | " +
                 cell(parameter.text_from_value(parameter.value.get())) + " |\n";
    }
    return table;
}

} // namespace quenmira::manual
