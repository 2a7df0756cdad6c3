/*
 * Receives the host's calls through the function pointers of the effect record and forwards them
 * to the Quenmira object stored in its `object` field. General requests go through dispatch, which
 * finds the object and runs the opcode switch inside `guarded`; audio and parameter calls skip the
 * switch. While `object` is null, calls do nothing or answer 0. effClose ends the life of both
 * object and record, so it must be the last call on a record.
 */
#include "vst2/dispatcher.hpp"

#include "instance/host_boundary.hpp"
#include "vst2/host_index.hpp"
#include "instance/host_text.hpp"
#include "vst2/plugin_info.hpp"
#include "vst2/quenmira.hpp"

#include <string>

namespace quenmira::dispatcher {
namespace {

using namespace vst2;

Quenmira* plugin_of(AEffect* effect) { return effect == nullptr ? nullptr : static_cast<Quenmira*>(effect->object); }

// Frees what create_effect released to the host. The plug-in goes first, because its host services
// were given the record's address and the record must still exist while they are destroyed.
intptr close(AEffect* effect) {
    delete plugin_of(effect);
    effect->object = nullptr;
    delete effect;
    return 0;
}

intptr write_text(std::string_view text, void* ptr, std::size_t capacity) {
    copy_to_host_buffer(text, ptr, capacity);
    return ptr == nullptr ? 0 : 1;
}

// Four times kVstMaxParamStrLen, relying on the 32 bytes hosts really give; a larger figure could
// write past their buffer.
constexpr std::size_t parameter_text_capacity = 32;
// Hosts give 24 bytes for a program name; the zero must fit in them.
constexpr std::size_t program_name_capacity = kVstMaxProgNameLen;

const char* host_string(void* ptr) { return static_cast<const char*>(ptr); }

intptr dispatch_unguarded(AEffect* effect, Quenmira& plugin, int32 opcode, int32 index, intptr value, void* ptr,
                          float opt) {
    PluginInstance& instance = plugin.instance();
    switch (opcode) {
    case effOpen: plugin.open(); return 0;
    // The `plugin` and `instance` references are dead once this returns, so nothing may use them
    // afterwards.
    case effClose: return close(effect);
    // The program number travels in `value` here, while the other calls that pick a program or
    // parameter use `index`.
    case effSetProgram: instance.select_program(host_index(value)); return 0;
    case effGetProgram: return static_cast<intptr>(instance.program());
    case effSetProgramName:
        if (ptr != nullptr)
            instance.set_program_name(host_string(ptr));
        return 0;
    case effGetProgramName:
        copy_to_host_buffer(instance.current_program_name(), ptr, program_name_capacity);
        return 0;
    case effGetProgramNameIndexed:
        copy_to_host_buffer(instance.program_name(host_index(index)), ptr, program_name_capacity);
        // The answer comes from the index itself, not from the copied text: 127 with a buffer
        // answers 1, while 128 or -1 answers 0.
        return index >= 0 && index < plugin_info::num_programs && ptr != nullptr ? 1 : 0;
    case effGetParamLabel: copy_to_host_buffer("", ptr, parameter_text_capacity); return 0;
    case effGetParamDisplay:
        copy_to_host_buffer(instance.parameter_display(host_index(index)), ptr, parameter_text_capacity);
        return 0;
    case effGetParamName:
        copy_to_host_buffer(instance.parameter_name(host_index(index)), ptr, parameter_text_capacity);
        return 0;
    case effCanBeAutomated: return instance.can_be_automated(host_index(index)) ? 1 : 0;
    case effString2Parameter:
        if (ptr == nullptr)
            return 0; // nothing to parse: nothing changes
        return instance.set_parameter_text(host_index(index), host_string(ptr)) ? 1 : 0;
    case effGetChunk:
        // A host may save without ever sending effEditIdle, so a save is also a chance to write
        // the note.
        instance.log_tuning_message_note();
        // A nonzero index asks for the current program alone, 0 for the whole bank. `ptr` is where
        // the address of the bytes goes, and the answer is their count.
        return static_cast<intptr>(plugin.get_chunk(index != 0, static_cast<void**>(ptr)));
    case effSetChunk: return plugin.set_chunk(ptr, static_cast<std::int64_t>(value), index != 0) ? 1 : 0;
    case effProcessEvents: plugin.process_events(static_cast<const VstEvents*>(ptr)); return 0;
    case effSetSampleRate: plugin.set_sample_rate(opt); return 0;
    case effMainsChanged:
        // Only switching on does anything; a value of 0 is accepted without effect.
        if (value != 0)
            plugin.resume();
        return 0;
    case effEditGetRect:
        if (ptr == nullptr)
            return 0;
        *static_cast<const ERect**>(ptr) = &plugin.editor_rect();
        return 1;
    case effEditOpen: return plugin.editor().open(ptr) ? 1 : 0;
    case effEditClose: plugin.editor().close(); return 0;
    case effEditIdle:
        plugin.editor().idle();
        instance.log_tuning_message_note(); // the UI thread's turn to write what the audio thread noted
        return 0;
    case effGetOutputProperties:
        if (ptr != nullptr)
            plugin.output_properties(index, *static_cast<VstPinProperties*>(ptr));
        return 0;
    case effGetInputProperties: return 0;
    case effGetPlugCategory: return kPlugCategSynth;
    case effGetEffectName: return write_text(plugin_info::name, ptr, kVstMaxEffectNameLen);
    case effGetProductString: return write_text(plugin_info::name, ptr, kVstMaxProductStrLen);
    case effGetVendorString: return write_text(plugin_info::vendor, ptr, kVstMaxVendorStrLen);
    case effGetVendorVersion: return plugin_info::version;
    case effCanDo: return Quenmira::can_do(static_cast<const char*>(ptr));
    case effGetTailSize: return plugin_info::tail_size;
    case effGetVstVersion: return plugin_info::vst_version;
    case effVendorSpecific:
        if (index == kQuenmiraNoiseSeedTag) {
            // The cast keeps all 64 bits, so a seed passed as -1 arrives as 2^64 - 1.
            plugin.set_noise_seed(static_cast<std::uint64_t>(value));
            return 1;
        }
        if (index == kQuenmiraMidiChannelTag)
            return plugin.set_midi_channel(value) ? 1 : 0;
        if (index == kQuenmiraTuningTag)
            return ptr != nullptr && plugin.load_tuning(*static_cast<QuenmiraTuningFiles*>(ptr)) ? 1 : 0;
        return 0; // another vendor's call
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels: return 0;
    default: return 0;
    }
}

} // namespace

intptr dispatch(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    Quenmira* plugin = plugin_of(effect);
    // Tested before the guarded call, which needs a reference to an existing object.
    if (plugin == nullptr)
        return 0;
    return guarded("VST 2.4 dispatcher", intptr{0},
                   [&] { return dispatch_unguarded(effect, *plugin, opcode, index, value, ptr, opt); });
}

// Adds nothing to the outputs; the record's effFlagsCanReplacing points hosts to process_replacing
// instead.
void process_accumulating(AEffect*, float**, float**, int32) {}

void process_replacing(AEffect* effect, float**, float** outputs, int32 frames) {
    if (Quenmira* plugin = plugin_of(effect))
        plugin->process(outputs, frames);
}

// Copies each input channel to the output of the same number; we have no inputs,
// so this writes nothing. The record does not offer double precision either.
void process_double_replacing(AEffect*, double**, double**, int32) {}

void set_parameter(AEffect* effect, int32 index, float value) {
    // A negative index is widened to a huge unsigned one: -1 becomes the largest size_t, not
    // parameter 0.
    if (Quenmira* plugin = plugin_of(effect))
        plugin->instance().set_parameter(host_index(index), static_cast<double>(value));
}

float get_parameter(AEffect* effect, int32 index) {
    Quenmira* plugin = plugin_of(effect);
    return plugin == nullptr ? 0.0f : static_cast<float>(plugin->instance().parameter(host_index(index)));
}

} // namespace quenmira::dispatcher
