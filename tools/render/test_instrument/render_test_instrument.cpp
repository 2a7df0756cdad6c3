// The test instrument. Environment variables set its behaviour:
//   QUENMIRA_TEST_INSTRUMENT_LOG   file that receives one line per observation
//   QUENMIRA_TEST_INSTRUMENT_MODE  "chunks" (state as chunks), "latency" (output late
//                                  by 100 frames, reported as initialDelay), or a fault:
//                                  "null", "bad-magic", "effect" (not a synth),
//                                  "no-outputs"
// Sound: from a note-on at its exact frame, both outputs hold Gain x velocity/127
// (right negated); from the matching note-off the level falls by the factor Decay
// every frame.
#include "vst2/aeffect.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace vst2;

constexpr int kParams = 4;
constexpr int kPrograms = 4;
// Further events in the same block are still logged but not played.
constexpr int kMaxPendingEvents = 4096;
// Serves as both the reported delay and the length of the delay line, which must match.
constexpr int kLatency = 100;
// The array index is the parameter number. Only Gain and Decay affect the sound; Mode and Spare
// are just stored and reported.
constexpr const char* kParamNames[kParams] = {"Gain", "Decay", "Mode", "Spare"};

// Names set through the dispatcher are cut to 24 characters, while read_programs accepts up to 31.
struct Program {
    char name[32] = {};
    float values[kParams] = {0.5f, 0.999f, 0.0f, 0.25f};
};

// Holds all state of one instance. VSTPluginMain allocates it and hands out the address of its
// effect member, so it must not move; effClose deletes it.
struct Instrument {
    AEffect effect{};
    audioMasterCallback host = nullptr;
    std::FILE* log = nullptr;
    std::array<Program, kPrograms> programs{};
    int current = 0;
    // Backs the pointer given out by effGetChunk, so that pointer is good only until the next such
    // call or effClose.
    std::string chunk;
    // Filled by process_events and emptied at the end of each process_replacing call.
    std::array<VstMidiEvent, kMaxPendingEvents> pending{};
    int pending_count = 0;
    long long block_index = 0;
    long long frames_done = 0;
    // There is one voice only: a new note-on replaces whatever is sounding.
    double level = 0.0;
    bool releasing = false;
    // Starts at -1, which no key equals, so a note-off before the first note-on does nothing.
    int held_key = -1;
    std::array<double, kLatency> delay_line{};
    std::size_t delay_position = 0;

    // Refers to the current program, so the same index reaches another value after effSetProgram.
    // The index is not checked here; callers do that.
    float& value(int index) { return programs[static_cast<std::size_t>(current)].values[index]; }

    // Does nothing when no log is open, so callers need not test for one.
    void note(const char* format, auto... arguments) {
        if (log == nullptr)
            return;
        std::fprintf(log, format, arguments...);
        std::fputc('\n', log);
    }
};

Instrument* self(AEffect* effect) { return static_cast<Instrument*>(effect->object); }

// Cuts the text to capacity minus one characters and always terminates it.
void copy_text(void* destination, const std::string& text, std::size_t capacity) {
    std::snprintf(static_cast<char*>(destination), capacity, "%s", text.c_str());
}

// Writes five lines per program, the name and then four values, as in "Program 1", 0.500000,
// 0.999000, 0.000000, 0.000000. Six decimals are kept, so a finer value comes back rounded.
std::string program_text(const Program& program) {
    std::string text = std::string(program.name) + "\n";
    for (const float v : program.values)
        text += std::to_string(static_cast<double>(v)) + "\n";
    return text;
}

// Reads programs written by program_text; false (and nothing changed) on bad input.
bool read_programs(std::string_view text, Program* programs, int count) {
    // Parsing goes into this scratch array and is copied out only once the whole text has passed.
    // It bounds count to kPrograms.
    Program parsed[kPrograms];
    // strtof needs a terminated string, which a string_view does not promise.
    std::string body(text);
    std::size_t position = 0;
    for (int p = 0; p < count; ++p) {
        // A name as long as the array is refused, so the zeroed array keeps its terminator.
        const std::size_t end = body.find('\n', position);
        if (end == std::string::npos || end - position >= sizeof parsed[p].name)
            return false;
        std::memcpy(parsed[p].name, body.data() + position, end - position);
        position = end + 1;
        for (float& v : parsed[p].values) {
            char* after = nullptr;
            v = std::strtof(body.c_str() + position, &after);
            // Fails when no number was read or when something other than a line end follows it.
            if (after == body.c_str() + position || *after != '\n')
                return false;
            position = static_cast<std::size_t>(after - body.c_str()) + 1;
        }
    }
    // Left-over text is an error, so a bank of four programs cannot be loaded as a single one.
    if (position != body.size())
        return false;
    std::copy(parsed, parsed + count, programs);
    return true;
}

// Accepts what effGetParamDisplay shows: words for Mode, numbers for the others. Empty text,
// trailing characters as in "0.5x" and numbers below 0 or above 1 are refused, and value then
// stays as it was.
bool text_to_value(int index, const char* text, float& value) {
    if (text == nullptr)
        return false;
    if (index == 2) {
        if (std::strcmp(text, "Soft") == 0)
            return value = 0.0f, true;
        if (std::strcmp(text, "Hard") == 0)
            return value = 1.0f, true;
        return false;
    }
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end == text || *end != '\0' || parsed < 0.0f || parsed > 1.0f)
        return false;
    value = parsed;
    return true;
}

// Runs at the start of each block, before any pending event is applied. The host returns the
// address of its time info as an integer; zero is logged as "none". Seventeen significant digits
// let a reader recover each double exactly.
void log_transport(Instrument& instrument, int frames) {
    const auto reply =
        instrument.host(&instrument.effect, audioMasterGetTime, 0, kVstTempoValid | kVstPpqPosValid, nullptr, 0.0f);
    const auto* time = reinterpret_cast<const VstTimeInfo*>(reply);
    if (time == nullptr) {
        instrument.note("block %lld %lld %d none", instrument.block_index, instrument.frames_done, frames);
        return;
    }
    instrument.note("block %lld %lld %d %.17g %.17g %.17g %.17g %d %d %d %.17g", instrument.block_index,
                    instrument.frames_done, frames, time->samplePos, time->ppqPos, time->tempo, time->barStartPos,
                    time->timeSigNumerator, time->timeSigDenominator, time->flags, time->sampleRate);
}

// The mask drops the channel, so all channels play alike. With Gain 0.5, velocity 127 gives level
// 0.5 and velocity 64 about 0.252. A note-on with velocity 0 counts as a note-off, and a release
// for a key other than the held one is ignored.
void apply_event(Instrument& instrument, const VstMidiEvent& event) {
    const int status = static_cast<unsigned char>(event.midiData[0]) & 0xF0;
    const int key = static_cast<unsigned char>(event.midiData[1]);
    const int velocity = static_cast<unsigned char>(event.midiData[2]);
    if (status == 0x90 && velocity > 0) {
        instrument.level = instrument.value(0) * velocity / 127.0;
        instrument.releasing = false;
        instrument.held_key = key;
    } else if ((status == 0x80 || status == 0x90) && key == instrument.held_key) {
        instrument.releasing = true;
    }
}

void process_replacing(AEffect* effect, float** /*inputs*/, float** outputs, int32 frames) {
    Instrument& instrument = *self(effect);
    log_transport(instrument, frames);
    int next = 0;
    const double decay = instrument.value(1);
    for (int32 i = 0; i < frames; ++i) {
        // Applies every event due by this frame before its sample is made. The events must be in
        // offset order, since one with a larger offset holds back those behind it.
        while (next < instrument.pending_count && instrument.pending[static_cast<std::size_t>(next)].deltaFrames <= i)
            apply_event(instrument, instrument.pending[static_cast<std::size_t>(next++)]);
        // Decay already applies on the note-off's own frame: 0.5 with Decay 0.999 gives 0.4995
        // there.
        if (instrument.releasing)
            instrument.level *= decay;
        double out = instrument.level;
        if (effect->initialDelay > 0) {
            // The swap stores the new sample and takes out the one stored 100 frames earlier; the
            // first 100 outputs are the line's initial zeros.
            std::swap(out, instrument.delay_line[instrument.delay_position]);
            instrument.delay_position = (instrument.delay_position + 1) % kLatency;
        }
        outputs[0][i] = static_cast<float>(out);
        outputs[1][i] = static_cast<float>(-out);
    }
    // An event whose offset lies beyond this block is discarded here, not carried over.
    instrument.pending_count = 0;
    instrument.frames_done += frames;
    ++instrument.block_index;
}

// Copies the events, so the host's list need not outlive the call. Each log line holds the block's
// first frame and the offset, whose sum is the event's absolute frame.
void process_events(Instrument& instrument, const VstEvents* events) {
    for (int32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        // Only a MIDI event may be read through the cast below.
        if (event->type != kVstMidiType)
            continue;
        const auto& midi = *reinterpret_cast<const VstMidiEvent*>(event);
        instrument.note("event %lld %lld %d %d %d %d", instrument.block_index, instrument.frames_done,
                        midi.deltaFrames, static_cast<unsigned char>(midi.midiData[0]),
                        static_cast<unsigned char>(midi.midiData[1]), static_cast<unsigned char>(midi.midiData[2]));
        if (instrument.pending_count < kMaxPendingEvents)
            instrument.pending[static_cast<std::size_t>(instrument.pending_count++)] = midi;
    }
}

void log_host_answers(Instrument& instrument) {
    // The last query names a made-up capability, which puts the host's answer to an unknown one in
    // the log.
    for (const char* query : {"sendVstEvents", "sendVstTimeInfo", "sizeWindow", "noSuchCapability"}) {
        // The callback takes a non-const pointer, so each query is copied into a writable buffer.
        char text[64];
        std::snprintf(text, sizeof text, "%s", query);
        instrument.note(
            "cando %s %lld", query,
            static_cast<long long>(instrument.host(&instrument.effect, audioMasterCanDo, 0, 0, text, 0.0f)));
    }
    instrument.note("hostrate %lld", static_cast<long long>(instrument.host(
                                         &instrument.effect, audioMasterGetSampleRate, 0, 0, nullptr, 0)));
    instrument.note("hostblock %lld", static_cast<long long>(instrument.host(
                                          &instrument.effect, audioMasterGetBlockSize, 0, 0, nullptr, 0)));
}

intptr dispatcher(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    Instrument& instrument = *self(effect);
    switch (opcode) {
    case effOpen:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effStartProcess:
    case effStopProcess:
        instrument.note("dispatch %d %d %lld %g", opcode, index, static_cast<long long>(value),
                        static_cast<double>(opt));
        // The host is questioned only on switching on, after the dispatch line itself has been
        // logged.
        if (opcode == effMainsChanged && value == 1)
            log_host_answers(instrument);
        return 0;
    case effClose:
        instrument.note("dispatch %d", opcode);
        // The log is closed before the instance goes. The AEffect is part of that instance, so the
        // host's pointer to it is dead after this call.
        if (instrument.log != nullptr)
            std::fclose(instrument.log);
        delete &instrument;
        return 1;
    case effSetProgram:
        // A program number out of range is ignored and the current one stays.
        if (value >= 0 && value < kPrograms)
            instrument.current = static_cast<int>(value);
        return 0;
    case effGetProgram: return instrument.current;
    case effSetProgramName:
        std::snprintf(instrument.programs[static_cast<std::size_t>(instrument.current)].name, 25, "%s",
                      static_cast<const char*>(ptr));
        return 0;
    case effGetProgramName:
        copy_text(ptr, instrument.programs[static_cast<std::size_t>(instrument.current)].name, 25);
        return 0;
    case effGetParamName:
        if (index >= 0 && index < kParams)
            copy_text(ptr, kParamNames[index], 32);
        return 0;
    case effGetParamDisplay:
        // Values below 0.5 read "Soft" and the rest "Hard", which text_to_value turns back into 0
        // and 1.
        if (index == 2)
            copy_text(ptr, instrument.value(2) < 0.5f ? "Soft" : "Hard", 32);
        else if (index >= 0 && index < kParams)
            copy_text(ptr, std::to_string(static_cast<double>(instrument.value(index))), 32);
        return 0;
    case effGetParamLabel: copy_text(ptr, "", 32); return 0;
    case effString2Parameter: {
        float parsed = 0.0f;
        // The index is checked before anything is stored; a return of 0 means the old value still
        // stands.
        if (index < 0 || index >= kParams || !text_to_value(index, static_cast<const char*>(ptr), parsed))
            return 0;
        instrument.value(index) = parsed;
        return 1;
    }
    case effGetChunk:
        instrument.chunk.clear();
        // A nonzero index asks for the current program alone, zero for all four in order;
        // effSetChunk follows the same convention.
        if (index != 0) {
            instrument.chunk = program_text(instrument.programs[static_cast<std::size_t>(instrument.current)]);
        } else {
            for (const auto& program : instrument.programs)
                instrument.chunk += program_text(program);
        }
        *static_cast<void**>(ptr) = instrument.chunk.data();
        return static_cast<intptr>(instrument.chunk.size());
    case effSetChunk: {
        // Logged before parsing, so a rejected chunk shows up too.
        instrument.note("dispatch %d %d %lld", opcode, index, static_cast<long long>(value));
        // The length comes from value, so the data needs no terminator.
        const std::string_view text(static_cast<const char*>(ptr), static_cast<std::size_t>(value));
        const bool ok =
            index != 0 ? read_programs(text, &instrument.programs[static_cast<std::size_t>(instrument.current)], 1)
                       : read_programs(text, instrument.programs.data(), kPrograms);
        return ok ? 1 : 0;
    }
    case effProcessEvents: process_events(instrument, static_cast<const VstEvents*>(ptr)); return 1;
    case effGetEffectName: copy_text(ptr, "Render Test Instrument", 32); return 1;
    case effGetPlugCategory: return (effect->flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategEffect;
    case effGetVstVersion: return 2400;
    default: return 0;
    }
}

// Stores the value as given, without clamping it; an index out of range is ignored.
void set_parameter(AEffect* effect, int32 index, float value) {
    if (index >= 0 && index < kParams)
        self(effect)->value(index) = value;
}

float get_parameter(AEffect* effect, int32 index) {
    return index >= 0 && index < kParams ? self(effect)->value(index) : 0.0f;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    const char* mode_text = std::getenv("QUENMIRA_TEST_INSTRUMENT_MODE");
    const std::string_view mode = mode_text ? mode_text : "";
    // Both this mode and "bad-magic" return before an instance exists, so they write no log.
    if (mode == "null")
        return nullptr;
    if (mode == "bad-magic") {
        // Static, so the returned pointer stays valid after the function ends.
        static AEffect not_an_effect{}; // magic 0: the host may call nothing of it
        return &not_an_effect;
    }

    auto* instrument = new Instrument;
    // Opening with "w" empties the file, so each new instance starts its log afresh. If opening
    // fails, log stays null and note does nothing.
    if (const char* path = std::getenv("QUENMIRA_TEST_INSTRUMENT_LOG"))
        instrument->log = std::fopen(path, "w");
    instrument->host = host;
    // The effect's fields are not filled in yet, so the host is asked with a null effect.
    instrument->note("version %lld", static_cast<long long>(host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f)));
    for (int p = 0; p < kPrograms; ++p) {
        std::snprintf(instrument->programs[static_cast<std::size_t>(p)].name, 25, "Program %d", p + 1);
        // Spare becomes 0, 0.25, 0.5 and 0.75, which makes the four programs differ in a value as
        // well as in name.
        instrument->programs[static_cast<std::size_t>(p)].values[3] = 0.25f * static_cast<float>(p);
    }

    AEffect& effect = instrument->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcher;
    effect.setParameter = set_parameter;
    effect.getParameter = get_parameter;
    effect.processReplacing = process_replacing;
    effect.numPrograms = kPrograms;
    effect.numParams = kParams;
    effect.numInputs = 0;
    effect.numOutputs = mode == "no-outputs" ? 0 : 2;
    // The chunk flag only changes what is advertised; the dispatcher answers chunk opcodes in
    // every mode.
    effect.flags = effFlagsCanReplacing | (mode == "effect" ? 0 : effFlagsIsSynth) |
                   (mode == "chunks" ? effFlagsProgramChunks : 0);
    // process_replacing uses the delay line only when this is nonzero, so the reported and the
    // real delay agree.
    effect.initialDelay = mode == "latency" ? kLatency : 0;
    // self() finds the instance through this pointer, so it must be set before the host calls any
    // function of the effect.
    effect.object = instrument;
    effect.uniqueID = 0x51527469; // 'QRti'
    effect.version = 3;
    return &effect;
}
