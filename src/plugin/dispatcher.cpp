/*
 * Routes the host's opcodes to the Quenmira object kept in the effect record's object field.
 * dispatch finds that object, answers 0 when there is none, and runs the opcode switch inside a
 * catch-all. effClose ends the life of both the object and the record, so the host must not use
 * the record after it.
 */
#include "plugin/dispatcher.hpp"

#include "plugin/host_text.hpp"
#include "plugin/plugin_info.hpp"
#include "plugin/quenmira.hpp"

namespace quenmira::dispatcher {
namespace {

using namespace vst2;

Quenmira* plugin_of(AEffect* effect)
{
    // Covers both a null record and a record without an object; either way the caller sees null.
    return effect == nullptr ? nullptr : static_cast<Quenmira*>(effect->object);
}

// Reached only with a non-null effect, since dispatch has already found an object in it. The
// object goes first because its pointer is read from the record. Both are released with delete, so
// both must have been allocated with new.
intptr close(AEffect* effect)
{
    delete plugin_of(effect);
    effect->object = nullptr;
    delete effect;
    return 0;
}

// The capacity counts the terminating zero: with 8 bytes at most 7 bytes of text fit, and a longer
// text is cut at a UTF-8 character boundary. Answers 1 when the host gave a buffer, 0 when it did
// not.
intptr write_text(std::string_view text, void* ptr, std::size_t capacity)
{
    copy_to_host_buffer(text, ptr, capacity);
    return ptr == nullptr ? 0 : 1;
}

intptr dispatch_unguarded(AEffect* effect, Quenmira& plugin, int32 opcode, int32 index, intptr value,
                          void* ptr, float opt)
{
    (void)value;
    switch (opcode) {
    case effOpen:
        plugin.open();
        return 0;
    case effClose:
        // From here the plugin reference dangles, so the case must return at once without touching
        // it.
        return close(effect);
    case effSetSampleRate:
        // The rate arrives in the float argument, not in value.
        plugin.set_sample_rate(opt);
        return 0;
    case effEditGetRect:
        // ptr is the address of the host's own pointer, which is set to the editor's rectangle;
        // the rectangle is not copied and stays the plug-in's.
        if (ptr == nullptr)
            return 0;
        *static_cast<const ERect**>(ptr) = &plugin.editor_rect();
        return 1;
    case effGetOutputProperties:
        if (ptr != nullptr)
            plugin.output_properties(index, *static_cast<VstPinProperties*>(ptr));
        return 0;
    case effGetInputProperties:
        return 0;
    case effGetPlugCategory:
        return kPlugCategSynth;
    case effGetEffectName:
        return write_text(plugin_info::name, ptr, kVstMaxEffectNameLen);
    case effGetProductString:
        return write_text(plugin_info::name, ptr, kVstMaxProductStrLen);
    case effGetVendorString:
        return write_text(plugin_info::vendor, ptr, kVstMaxVendorStrLen);
    case effGetVendorVersion:
        return plugin_info::version;
    case effCanDo:
        // A null ptr needs no check here: can_do answers it with 0.
        return Quenmira::can_do(static_cast<const char*>(ptr));
    case effGetTailSize:
        return plugin_info::tail_size;
    case effGetVstVersion:
        return plugin_info::vst_version;
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels:
        return 0;
    default:
        return 0;
    }
}

} // namespace

intptr dispatch(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt)
{
    Quenmira* plugin = plugin_of(effect);
    // Must come before the dereference below.
    if (plugin == nullptr)
        return 0;
    try {
        return dispatch_unguarded(effect, *plugin, opcode, index, value, ptr, opt);
    } catch (...) {
        return 0; // nothing may propagate into the host
    }
}

void process_accumulating(AEffect*, float**, float**, int32) {}

void process_replacing(AEffect* effect, float** inputs, float** outputs, int32 frames)
{
    (void)effect;
    (void)inputs;
    (void)outputs;
    (void)frames;
}

// Copies each input channel to the output of the same number; we have no inputs,
// so this writes nothing. The record does not offer double precision either.
void process_double_replacing(AEffect*, double**, double**, int32) {}

void set_parameter(AEffect* effect, int32 index, float value)
{
    (void)effect;
    (void)index;
    (void)value;
}

float get_parameter(AEffect* effect, int32 index)
{
    (void)effect;
    (void)index;
    return 0.0f;
}

} // namespace quenmira::dispatcher
