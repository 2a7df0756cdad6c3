/*
 * Builds the effect record and the plug-in object behind it, then gives the host a raw pointer to
 * the record. Until the end unique_ptrs own both, so an early return frees whatever was made.
 * After that, ownership rests with the host until effClose.
 */
#include "vst2/plugin_entry.hpp"

#include "instance/host_boundary.hpp"
#include "vst2/dispatcher.hpp"
#include "vst2/vst2_host_services.hpp"
#include "vst2/plugin_info.hpp"
#include "vst2/quenmira.hpp"

#include <memory>

namespace quenmira {
namespace {

// `object` stays null, so a call arriving through the record before the plug-in exists finds the
// dispatcher in place and gets 0.
std::unique_ptr<vst2::AEffect> make_record() {
    auto effect = std::make_unique<vst2::AEffect>();
    *effect = vst2::AEffect{};
    effect->magic = vst2::kEffectMagic;
    effect->dispatcher = dispatcher::dispatch;
    effect->process = dispatcher::process_accumulating;
    effect->setParameter = dispatcher::set_parameter;
    effect->getParameter = dispatcher::get_parameter;
    effect->processReplacing = dispatcher::process_replacing;
    effect->processDoubleReplacing = dispatcher::process_double_replacing;
    return effect;
}

void fill_record(vst2::AEffect& effect, vst2::int32 parameter_count) {
    effect.numPrograms = plugin_info::num_programs;
    effect.numParams = parameter_count;
    effect.numInputs = plugin_info::num_inputs;
    effect.numOutputs = plugin_info::num_outputs;
    effect.initialDelay = plugin_info::initial_delay;
    effect.uniqueID = plugin_info::unique_id;
    effect.version = plugin_info::version;
    // Double precision is not announced, because process_double_replacing writes no output.
    effect.flags =
        vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks | vst2::effFlagsIsSynth | vst2::effFlagsHasEditor;
}

} // namespace

vst2::AEffect* create_effect(vst2::audioMasterCallback host) {
    // Out of memory while building: the host gets no plug-in.
    return guarded("VST 2.4 plug-in creation", nullptr, [host]() -> vst2::AEffect* {
        std::unique_ptr<vst2::AEffect> effect = make_record();
        if (host_vst_version(host) == 0)
            return nullptr;
        // The host services keep this record's address, so the record must not be moved or
        // replaced later.
        std::unique_ptr<Quenmira> plugin =
            Quenmira::create(std::make_unique<Vst2HostServices>(HostHandle{host, effect.get()}), random_seed());
        if (!plugin)
            return nullptr; // the built-in bank did not load: already logged
        // From here only a raw pointer holds the plug-in, and destroying the record would not free
        // it. Steps that can fail belong above this line.
        effect->object = plugin.release();
        fill_record(*effect, static_cast<vst2::int32>(PluginInstance::parameter_count()));
        return effect.release();
    });
}

} // namespace quenmira
