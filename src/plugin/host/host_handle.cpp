/*
 * Calls the host through its callback, and falls back to a fixed answer or does nothing when there
 * is no callback.
 */
#include "plugin/host/host_handle.hpp"

namespace quenmira {

vst2::intptr host_vst_version(vst2::audioMasterCallback callback)
{
    if (callback == nullptr)
        return 0;
    // Passes a null effect, so the version can be asked before any effect record exists.
    return callback(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f);
}

double host_tempo(const std::optional<HostHandle>& host)
{
    if (!host || host->callback == nullptr)
        return default_tempo;
    // The value argument names the wanted field, the tempo; the reply is the address of a
    // VstTimeInfo carried as an integer.
    const vst2::intptr reply =
        host->callback(host->effect, vst2::audioMasterGetTime, 0, vst2::kVstTempoValid, nullptr, 0.0f);
    if (reply == 0)
        return default_tempo;
    // The tempo field is read as it is, without looking at the flags.
    return reinterpret_cast<const vst2::VstTimeInfo*>(reply)->tempo;
}

void host_automate(const std::optional<HostHandle>& host, int index, float value)
{
    if (!host || host->callback == nullptr || host->effect == nullptr)
        return;
    // A record without the magic is never handed to the host.
    if (host->effect->magic != vst2::kEffectMagic)
        return;
    host->callback(host->effect, vst2::audioMasterAutomate, index, 0, nullptr, value);
}

} // namespace quenmira
