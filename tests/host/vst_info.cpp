// Loads a VST 2.4 plug-in as a host does and prints what the host sees.
#include "host/test_host.hpp"

#include <cstdio>
#include <string>

using quenmira::test::TestHost;

namespace {

// Joins names in the order of the add() calls: the editor and synth bits give "editor, synth". No
// known bit gives an empty string, and other bits show only in the hex value main prints.
std::string flag_names(vst2::int32 flags) {
    std::string names;
    const auto add = [&](vst2::int32 bit, const char* name) {
        if ((flags & bit) != 0)
            names += names.empty() ? name : std::string(", ") + name;
    };
    add(vst2::effFlagsHasEditor, "editor");
    add(vst2::effFlagsCanReplacing, "replacing");
    add(vst2::effFlagsProgramChunks, "program chunks");
    add(vst2::effFlagsIsSynth, "synth");
    add(vst2::effFlagsNoSoundInStop, "no sound in stop");
    add(vst2::effFlagsCanDoubleReplacing, "double replacing");
    return names;
}

} // namespace

// Exits with 2 on a wrong argument count, 1 when the plug-in cannot be loaded or declines, and 0
// after printing. The host's destructor closes the plug-in on each path after its construction.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vst-info PLUGIN.so\n");
        return 2;
    }
    TestHost host;
    if (!host.load(argv[1])) {
        std::fprintf(stderr, "vst-info: cannot load %s: %s\n", argv[1], host.error().c_str());
        return 1;
    }
    vst2::AEffect* effect = host.effect();
    // load() also returns true when the plug-in declined, so this needs its own check before the
    // record is read.
    if (effect == nullptr) {
        std::fprintf(stderr, "vst-info: %s declined to start\n", argv[1]);
        return 1;
    }
    // Sent before the queries below, since a plug-in may set itself up only on effOpen.
    host.dispatch(vst2::effOpen);
    std::printf("plug-in:    %s\n", argv[1]);
    // The temporary string lives until the whole printf statement ends, so c_str() stays valid for
    // the call.
    std::printf("name:       %s\n", host.text(vst2::effGetEffectName).c_str());
    std::printf("vendor:     %s\n", host.text(vst2::effGetVendorString).c_str());
    std::printf("product:    %s\n", host.text(vst2::effGetProductString).c_str());
    std::printf("unique id:  0x%08X\n", static_cast<unsigned>(effect->uniqueID));
    std::printf("version:    %d (vendor version %ld)\n", effect->version,
                static_cast<long>(host.dispatch(vst2::effGetVendorVersion)));
    std::printf("VST:        %ld, category %ld\n", static_cast<long>(host.dispatch(vst2::effGetVstVersion)),
                static_cast<long>(host.dispatch(vst2::effGetPlugCategory)));
    std::printf("flags:      0x%X (%s)\n", static_cast<unsigned>(effect->flags), flag_names(effect->flags).c_str());
    std::printf("audio:      %d in, %d out\n", effect->numInputs, effect->numOutputs);
    // The 25 bytes hold a program name of 24 characters and its terminator.
    std::printf("programs:   %d, current %ld \"%s\"\n", effect->numPrograms,
                static_cast<long>(host.dispatch(vst2::effGetProgram)),
                host.text(vst2::effGetProgramName, 0, 25).c_str());
    std::printf("parameters: %d\n", effect->numParams);
    for (vst2::int32 i = 0; i < effect->numParams; ++i)
        std::printf("  %2d  %-20s %s\n", i, host.text(vst2::effGetParamName, i, 32).c_str(),
                    host.text(vst2::effGetParamDisplay, i, 32).c_str());
    return 0;
}
