#pragma once
// The host services through a VST 2.4 host's callback, together with our own effect
// record, which the callback needs as its first argument.
#include "host_services/host_services.hpp"
#include "vst2/aeffect.hpp"

namespace quenmira {

struct HostHandle {
    vst2::audioMasterCallback callback = nullptr;
    vst2::AEffect* effect = nullptr;
};

// The host's VST version (audioMasterVersion); 0 means no usable host.
vst2::intptr host_vst_version(vst2::audioMasterCallback callback);

class Vst2HostServices final : public HostServices {
public:
    explicit Vst2HostServices(HostHandle handle) : handle_(handle) {}

    // audioMasterGetTime with kVstTempoValid; 120 when the host answers null.
    double tempo() override;
    // audioMasterAutomate, BeginEdit, EndEdit and UpdateDisplay. Sent only when the
    // effect record carries the 'VstP' magic (a record being torn down has none).
    void automate(int index, float value) override;
    void begin_edit(int index) override;
    void end_edit(int index) override;
    void update_display() override;

private:
    vst2::intptr report(vst2::int32 opcode, vst2::int32 index, float value);

    HostHandle handle_;
};

} // namespace quenmira
