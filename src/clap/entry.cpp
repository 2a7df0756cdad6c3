// The plug-in's one exported symbol, clap_entry, and its factory.
#include "clap/clap_abi.hpp"
#include "clap/plugin_descriptor.hpp"
#include "clap/plugin_table.hpp"

#include <cstring>

namespace {

// Nothing is set up for the whole module (each instance brings its own), so init
// and deinit may come any number of times, from a wrapper and the host alike.
bool entry_init(const char*) { return true; }
void entry_deinit() {}

std::uint32_t factory_plugin_count(const clap_plugin_factory*) { return 1; }

const clap_plugin_descriptor* factory_descriptor(const clap_plugin_factory*, std::uint32_t index) {
    return index == 0 ? &quenmira::clap::plugin_descriptor() : nullptr;
}

const clap_plugin* factory_create(const clap_plugin_factory*, const clap_host* host, const char* plugin_id) {
    if (host == nullptr || plugin_id == nullptr || std::strcmp(plugin_id, quenmira::clap::plugin_id) != 0 ||
        !clap_version_is_compatible(host->clap_version))
        return nullptr;
    return quenmira::clap::create_plugin_record(host);
}

constexpr clap_plugin_factory factory{factory_plugin_count, factory_descriptor, factory_create};

const void* entry_get_factory(const char* factory_id) {
    return factory_id != nullptr && std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const clap_plugin_entry clap_entry{
    CLAP_VERSION, entry_init, entry_deinit, entry_get_factory};
