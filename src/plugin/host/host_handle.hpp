#pragma once
// What the plug-in asks of its host: the callback together with our own effect
// record, which the callback needs as its first argument.
#include "vst2/aeffect.hpp"

#include <optional>

namespace quenmira {

struct HostHandle {
    vst2::audioMasterCallback callback = nullptr;
    vst2::AEffect* effect = nullptr;
};

constexpr double default_tempo = 120.0;

// The host's VST version (audioMasterVersion); 0 means no usable host.
vst2::intptr host_vst_version(vst2::audioMasterCallback callback);

// Tempo in beats per minute from audioMasterGetTime; 120 when there is no host or
// it answers null. Called once per rendered chunk on the audio thread.
double host_tempo(const std::optional<HostHandle>& host);

// Reports an editor change to the host (audioMasterAutomate). Sent only when a
// host exists and the effect record carries the 'VstP' magic.
void host_automate(const std::optional<HostHandle>& host, int index, float value);

} // namespace quenmira
