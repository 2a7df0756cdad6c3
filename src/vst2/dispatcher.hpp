#pragma once
// The functions the effect record points at: they turn host calls into calls on
// the plug-in object. None lets an exception or an error reach the host.
#include "vst2/aeffect.hpp"

namespace quenmira::dispatcher {

vst2::intptr dispatch(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr,
                      float opt);
void process_accumulating(vst2::AEffect* effect, float** inputs, float** outputs, vst2::int32 frames);
void process_replacing(vst2::AEffect* effect, float** inputs, float** outputs, vst2::int32 frames);
void process_double_replacing(vst2::AEffect* effect, double** inputs, double** outputs, vst2::int32 frames);
void set_parameter(vst2::AEffect* effect, vst2::int32 index, float value);
float get_parameter(vst2::AEffect* effect, vst2::int32 index);

} // namespace quenmira::dispatcher
