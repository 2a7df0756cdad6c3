/*
 * Drives a loaded plug-in block by block to turn a parsed MIDI file into audio. A TempoMap places
 * every message on a frame before the loop starts, and the loop then consumes that list with one
 * index that only moves forward. For each block it sets the transport, sends the due events, runs
 * the plug-in and interleaves up to two outputs for the sink. Peak, RMS and the decision to stop
 * are worked out in that same copy loop, so they cover exactly the frames passed on.
 * max_output_frames and render_midi share output_limit, so the announced maximum and the loop's
 * bound agree.
 */
#include "renderer.hpp"

#include "render_error.hpp"
#include "tempo_map.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace quenmira::render {
namespace {

using namespace vst2;

// The frame counts from the start of the piece; EventList::fill turns it into an offset inside a
// block.
struct ScheduledEvent {
    std::int64_t frame = 0;
    MidiMessage message;
};

// Reused storage for one block's VstEvents list and its MIDI events.
class EventList {
public:
    // The returned list points into midi_ and words_, so it holds only until the next fill. midi_
    // gets its full size before any address is taken, because growing it later would move the
    // events.
    VstEvents* fill(std::span<const ScheduledEvent> events, std::int64_t block_start) {
        midi_.resize(events.size());
        // Pointer-sized words keep the pointer array aligned; three events take five words.
        words_.assign(2 + events.size(), 0); // numEvents and reserved, then the pointers
        auto* list = reinterpret_cast<VstEvents*>(words_.data());
        list->numEvents = static_cast<int32>(events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            VstMidiEvent& midi = midi_[i];
            midi = VstMidiEvent{};
            midi.type = kVstMidiType;
            midi.byteSize = sizeof(VstMidiEvent);
            // An event on frame 1300 in the block that starts at 1024 gets offset 276.
            midi.deltaFrames = static_cast<int32>(events[i].frame - block_start);
            midi.midiData[0] = static_cast<char>(events[i].message.status);
            midi.midiData[1] = static_cast<char>(events[i].message.data1);
            midi.midiData[2] = static_cast<char>(events[i].message.data2);
            list->events[i] = reinterpret_cast<VstEvent*>(&midi);
        }
        return list;
    }

private:
    std::vector<VstMidiEvent> midi_;
    std::vector<intptr> words_;
};

VstTimeInfo time_info_at(const TempoMap& tempo, std::int64_t frame, int sample_rate, bool first) {
    const MusicalPosition position = tempo.position_at_frame(frame);
    VstTimeInfo info{};
    info.samplePos = static_cast<double>(frame);
    info.sampleRate = sample_rate;
    info.ppqPos = position.ppq;
    info.tempo = position.tempo;
    info.barStartPos = position.bar_start_ppq;
    info.timeSigNumerator = position.numerator;
    info.timeSigDenominator = position.denominator;
    info.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid |
                 (first ? kVstTransportChanged : 0);
    return info;
}

// Every event lies at or before the end, whose frame is known to fit.
std::vector<ScheduledEvent> schedule(const MidiFile& midi, const TempoMap& tempo) {
    // Call this only after output_limit has returned a value, since the frames are dereferenced
    // unchecked. The order of midi.messages is kept, and the block loop depends on it.
    std::vector<ScheduledEvent> events;
    events.reserve(midi.messages.size());
    for (const auto& message : midi.messages)
        events.push_back({*tempo.frame_of_tick(message.tick), message});
    return events;
}

// Without a fixed tail this gives the upper bound, 1,323,000 frames at 44100 Hz, not the length
// that will be rendered.
std::int64_t tail_frames(const RenderSettings& settings) {
    return std::llround(settings.tail_seconds.value_or(kMaxTailSeconds) * settings.sample_rate);
}

std::optional<std::int64_t> output_limit(const MidiFile& midi, const TempoMap& tempo,
                                         const RenderSettings& settings) {
    const std::optional<std::int64_t> end_frame = tempo.frame_of_tick(midi.end_tick);
    std::int64_t limit = 0;
    // The missing end frame is tested first, so the addition never dereferences an empty optional;
    // a sum beyond 63 bits yields none instead of wrapping.
    if (!end_frame || __builtin_add_overflow(*end_frame, tail_frames(settings), &limit))
        return std::nullopt;
    return limit;
}

// Audio buffers for every input and output of the plug-in, one block long.
struct Buses {
    // The pointers refer to this object's own vectors, so a copy would still point at the
    // original's buffers. A negative input count is taken as zero.
    Buses(int inputs, int outputs, int frames)
        : input_data(static_cast<std::size_t>(std::max(inputs, 0)), std::vector<float>(frames)),
          output_data(static_cast<std::size_t>(outputs), std::vector<float>(frames)) {
        for (auto& channel : input_data)
            input_pointers.push_back(channel.data());
        for (auto& channel : output_data)
            output_pointers.push_back(channel.data());
    }
    // Runs before every block, so anything written into the input buffers during one block is gone
    // in the next.
    void clear_inputs() {
        for (auto& channel : input_data)
            std::fill(channel.begin(), channel.end(), 0.0f);
    }

    std::vector<std::vector<float>> input_data, output_data;
    std::vector<float*> input_pointers, output_pointers;
};

} // namespace

std::optional<std::int64_t> max_output_frames(const MidiFile& midi, const RenderSettings& settings) {
    return output_limit(midi, TempoMap(midi, settings.sample_rate), settings);
}

RenderStats render_midi(LoadedPlugin& plugin, const MidiFile& midi, const RenderSettings& settings,
                        const FrameSink& sink, const ProgressReport& progress, const std::atomic<bool>* stop) {
    const auto wall_start = std::chrono::steady_clock::now();
    const int rate = settings.sample_rate;
    const int block = settings.block_size;
    const TempoMap tempo(midi, rate);
    const std::optional<std::int64_t> limit = output_limit(midi, tempo, settings);
    if (!limit)
        throw RenderError("the piece is too long to render");
    const std::int64_t max_output = *limit;
    // A limit exists only if this frame does, so the dereference holds.
    const std::int64_t end_frame = *tempo.frame_of_tick(midi.end_tick);
    const std::vector<ScheduledEvent> events = schedule(midi, tempo);

    const bool automatic_tail = !settings.tail_seconds.has_value();
    // At 44100 Hz this is 22050 consecutive quiet frames.
    const auto hold_frames = static_cast<std::int64_t>(std::llround(kSilenceHoldSeconds * rate));
    // Progress counts up to the end of the piece plus the tail that is known in advance.
    const double expected_output =
        static_cast<double>(end_frame) + static_cast<double>(automatic_tail ? hold_frames : tail_frames(settings));
    // A latency beyond ten seconds is not a real one; it is then ignored.
    const std::int64_t latency = std::clamp<std::int64_t>(plugin.effect().initialDelay, 0, 10 * std::int64_t{rate});

    AEffect& effect = plugin.effect();
    Buses buses(effect.numInputs, effect.numOutputs, block);
    // Buses provides a buffer for every output the plug-in has, but only the first two are read
    // back.
    const int channels = std::min(effect.numOutputs, 2);
    std::vector<float> interleaved(static_cast<std::size_t>(block) * channels);
    EventList event_list;

    RenderStats stats;
    stats.channels = channels;
    double sum_of_squares = 0.0;
    std::int64_t quiet_frames = 0;
    std::size_t next_event = 0;
    // An empty piece with a zero tail starts and stops the plug-in without processing a block.
    bool finished = max_output <= 0;

    plugin.start();
    for (std::int64_t block_start = 0; !finished; block_start += block) {
        // The plug-in is suspended before the throw, so an interrupted render leaves it in the
        // same state as a finished one.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            plugin.stop();
            throw RenderError("interrupted");
        }
        const std::int64_t block_end = block_start + block;
        const std::size_t first_event = next_event;
        // An event exactly on block_end waits for the next block, where its offset is 0.
        while (next_event < events.size() && events[next_event].frame < block_end)
            ++next_event;

        // Set before the events and the audio call, so a plug-in that asks for the time during
        // either sees this block's start.
        plugin.set_time_info(time_info_at(tempo, block_start, rate, block_start == 0));
        if (next_event > first_event) {
            const std::span<const ScheduledEvent> due(events.data() + first_event, next_event - first_event);
            // event_list is refilled only in a later block, so the pointers stay valid through the
            // process call below.
            plugin.dispatch(effProcessEvents, 0, 0, event_list.fill(due, block_start));
        }
        buses.clear_inputs();
        plugin.process(buses.input_pointers.data(), buses.output_pointers.data(), block);

        std::int64_t kept = 0;
        for (int i = 0; i < block && !finished; ++i) {
            // With a latency of 100 and blocks of 512, the first 100 frames are skipped and frame
            // 100 becomes output frame 0, leaving 412 kept.
            const std::int64_t output_frame = block_start + i - latency;
            if (output_frame < 0)
                continue;
            bool quiet = true;
            for (int c = 0; c < channels; ++c) {
                const float sample = buses.output_data[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
                interleaved[static_cast<std::size_t>(kept * channels + c)] = sample;
                const double magnitude = std::fabs(static_cast<double>(sample));
                stats.peak = std::max(stats.peak, magnitude);
                sum_of_squares += magnitude * magnitude;
                // One loud channel makes the whole frame loud; a NaN sample also fails the
                // comparison.
                quiet = quiet && magnitude < kSilenceLevel;
            }
            ++kept;
            // Counting starts at the end of the piece, so a long rest inside it cannot end the
            // render.
            if (output_frame >= end_frame)
                quiet_frames = quiet ? quiet_frames + 1 : 0;
            // The frame that meets the condition is still kept; the rest of its block is dropped.
            finished = output_frame + 1 >= max_output || (automatic_tail && quiet_frames >= hold_frames);
        }
        // A block that lies wholly within the latency produces no sink call.
        if (kept > 0)
            sink(std::span<const float>(interleaved.data(), static_cast<std::size_t>(kept * channels)), kept);
        stats.frames += kept;

        if (progress) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
            const double speed = elapsed > 0.0 ? stats.frames / (elapsed * rate) : 0.0;
            // An automatic tail can outlast the expected length, so the fraction stays at 0.99
            // until the loop is done.
            progress(finished ? 1.0 : std::min(0.99, stats.frames / std::max(expected_output, 1.0)), speed);
        }
    }
    plugin.stop();

    stats.seconds = static_cast<double>(stats.frames) / rate;
    stats.rms = stats.frames > 0 ? std::sqrt(sum_of_squares / (static_cast<double>(stats.frames) * channels)) : 0.0;
    stats.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    return stats;
}

} // namespace quenmira::render
