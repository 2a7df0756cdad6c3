/*
 * Reaches the host through the one callback it supplied, to ask its version, read its tempo and
 * announce parameter edits. The version and tempo queries need the callback alone and fall back
 * when it is null. The four notifications share one gate, which also demands a marked effect
 * record and otherwise drops the message.
 */
#include "vst2/vst2_host_services.hpp"

namespace quenmira {

vst2::intptr host_vst_version(vst2::audioMasterCallback callback) {
    if (callback == nullptr)
        return 0;
    // The effect argument is null, so this can be asked before any effect record exists.
    return callback(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f);
}

double Vst2HostServices::tempo() {
    if (handle_.callback == nullptr)
        return default_tempo;
    const vst2::intptr reply =
        handle_.callback(handle_.effect, vst2::audioMasterGetTime, 0, vst2::kVstTempoValid, nullptr, 0.0f);
    if (reply == 0)
        return default_tempo;
    // The tempo field is read as it is, without looking at the flags.
    return reinterpret_cast<const vst2::VstTimeInfo*>(reply)->tempo;
}

vst2::intptr Vst2HostServices::report(vst2::int32 opcode, vst2::int32 index, float value) {
    if (handle_.callback == nullptr || handle_.effect == nullptr)
        return 0;
    // Read through the pointer, so the record's memory must outlive this object even once its
    // magic is cleared.
    if (handle_.effect->magic != vst2::kEffectMagic)
        return 0;
    return handle_.callback(handle_.effect, opcode, index, 0, nullptr, value);
}

void Vst2HostServices::automate(int index, float value) { report(vst2::audioMasterAutomate, index, value); }
void Vst2HostServices::begin_edit(int index) { report(vst2::audioMasterBeginEdit, index, 0.0f); }
void Vst2HostServices::end_edit(int index) { report(vst2::audioMasterEndEdit, index, 0.0f); }
void Vst2HostServices::update_display() { report(vst2::audioMasterUpdateDisplay, 0, 0.0f); }

} // namespace quenmira
