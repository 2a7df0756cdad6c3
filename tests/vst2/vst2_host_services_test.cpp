// The host services reach a VST 2.4 host as its own opcodes, and never a host
// whose effect record has lost its magic.
#include "vst2/vst2_host_services.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace quenmira;

namespace {

struct Call {
    vst2::int32 opcode;
    vst2::int32 index;
    vst2::intptr value;
    float opt;
    bool operator==(const Call&) const = default;
};

// The recorder is a plain function pointer with no context of its own, so its calls land in this
// global, which the tests share. Each test clears it once its hosts are built, and so counts only
// the calls it makes itself.
std::vector<Call> calls;
vst2::VstTimeInfo time_info{};

// Hands out the address of time_info for audioMasterGetTime and 0 for every other opcode. The
// effect and pointer arguments are dropped, so the tests can't tell what was passed there.
vst2::intptr recorder(vst2::AEffect*, vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void*, float opt) {
    calls.push_back({opcode, index, value, opt});
    return opcode == vst2::audioMasterGetTime ? reinterpret_cast<vst2::intptr>(&time_info) : 0;
}

void report_everything(HostServices& host) {
    host.begin_edit(12);
    host.automate(12, 0.25f);
    host.end_edit(12);
    host.update_display();
}

} // namespace

TEST(Vst2HostServices, ReportsAreTheHostsOpcodesInTheOrderMade) {
    vst2::AEffect effect{};
    effect.magic = vst2::kEffectMagic;
    Vst2HostServices host(HostHandle{recorder, &effect});
    calls.clear();
    report_everything(host);
    const std::vector<Call> expected{
        {vst2::audioMasterBeginEdit, 12, 0, 0.0f},
        {vst2::audioMasterAutomate, 12, 0, 0.25f},
        {vst2::audioMasterEndEdit, 12, 0, 0.0f},
        {vst2::audioMasterUpdateDisplay, 0, 0, 0.0f},
    };
    EXPECT_EQ(calls, expected);
}

TEST(Vst2HostServices, NothingReachesARecordWithoutMagicOrAMissingHost) {
    vst2::AEffect effect{};
    // The value-initialised record has a zero magic, as one a plug-in has already cleared would;
    // only the callback is usable here.
    Vst2HostServices torn_down(HostHandle{recorder, &effect});
    Vst2HostServices no_record(HostHandle{recorder, nullptr});
    Vst2HostServices no_callback(HostHandle{nullptr, &effect});
    calls.clear();
    for (HostServices* host : {static_cast<HostServices*>(&torn_down), static_cast<HostServices*>(&no_record),
                               static_cast<HostServices*>(&no_callback)})
        report_everything(*host);
    EXPECT_TRUE(calls.empty());
}

TEST(Vst2HostServices, TempoIsTheHostsOrOneHundredTwentyWithoutOne) {
    time_info.tempo = 97.5;
    // Unlike the reports, the tempo is asked for even without an effect record: a null effect
    // still yields one audioMasterGetTime call and the host's 97.5. Only a missing callback gives
    // default_tempo.
    Vst2HostServices host(HostHandle{recorder, nullptr});
    calls.clear();
    EXPECT_EQ(host.tempo(), 97.5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call{vst2::audioMasterGetTime, 0, vst2::kVstTempoValid, 0.0f}));
    EXPECT_EQ(Vst2HostServices(HostHandle{}).tempo(), default_tempo);
    EXPECT_EQ(HostServices().tempo(), default_tempo);
}
