/*
 * Ties the audio engine, the shared preset state and the editor into the one object the host's
 * calls reach. create builds the state first, and the editor then shares it with this object.
 * Rendering passes the state to the engine for each block, while chunk calls go straight to the
 * state. The log is closed by the destructor only if this object opened it.
 */
#include "plugin/quenmira.hpp"

#include "engine/audio_gen_selection.hpp"
#include "plugin/host_text.hpp"
#include "plugin/vst2_midi_input.hpp"
#include "log/log.hpp"
#include "preset_bank/sync_state.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace quenmira {

std::unique_ptr<Quenmira> Quenmira::create(std::unique_ptr<HostServices> host, std::uint64_t noise_seed)
{
    std::shared_ptr<SyncState> sync = create_sync_state(std::move(host));
    // Without a state nothing else is built; the caller must check for null.
    if (!sync)
        return nullptr;
    return std::unique_ptr<Quenmira>(new Quenmira(std::move(sync), noise_seed));
}

// Members are initialised in declaration order, so sync_ is filled before the editor is made. The
// editor must get the member, as the parameter has been moved from by then.
Quenmira::Quenmira(std::shared_ptr<SyncState> sync, std::uint64_t noise_seed)
    : engine_(noise_seed), sync_(std::move(sync)), editor_(std::make_unique<Gui>(sync_))
{
}

Quenmira::~Quenmira()
{
    // Left to member destruction, the editor would go only after log::close().
    editor_.reset(); // closes a window the host left open

    if (log_opened_)
        log::close();
}

// The pointer is only lent: editor_ keeps ownership, so the caller must not delete it.
Gui* Quenmira::take_editor()
{
    if (editor_taken_)
        return nullptr;
    editor_taken_ = true;
    return editor_.get();
}

void Quenmira::open()
{
    // Opening again would truncate the log. After a failed attempt the flag stays false, so the
    // next call tries again.
    if (log_opened_)
        return;
    log_opened_ = log::open();
    log::info(process_audio_gen_selection().log_line);
}

void Quenmira::set_sample_rate(float rate)
{
    // The flag is never cleared, so a later refusal stays silent even if valid rates came in
    // between.
    if (engine_.set_sample_rate(static_cast<double>(rate)) || rate_refusal_logged_)
        return;
    rate_refusal_logged_ = true;
    log::info(sample_rate_refusal(static_cast<double>(rate), engine_.sample_rate()));
}

void Quenmira::resume()
{
    engine_.reset();
}

void Quenmira::process_events(const vst2::VstEvents* events)
{
    send_midi_events(events, engine_);
}

void Quenmira::process(float** outputs, std::int32_t frames)
{
    // Both channels are required; otherwise the call returns without writing to either.
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || frames <= 0)
        return;
    engine_.process(*sync_, outputs[0], outputs[1], frames);
}

std::int64_t Quenmira::get_chunk(bool preset_only, void** data)
{
    if (data == nullptr)
        return 0;
    // chunks_ keeps the bytes alive after the return, so the host reads them in place and must not
    // free them.
    const std::span<const char> kept = chunks_.build_and_keep([&] { return sync_->get_chunk(preset_only); });
    *data = const_cast<char*>(kept.data()); // the interface's pointer is not const
    return static_cast<std::int64_t>(kept.size());
}

bool Quenmira::set_chunk(const void* data, std::int64_t size, bool preset_only)
{
    // Checked before the cast to size_t, which would turn -1 into a huge length.
    if (data == nullptr || size <= 0)
        return false;
    return sync_->set_chunk({static_cast<const char*>(data), static_cast<std::size_t>(size)}, preset_only);
}

vst2::intptr Quenmira::can_do(const char* text)
{
    if (text == nullptr)
        return 0;
    // The text must end in a zero; the comparison is exact, including case.
    const std::string_view asked(text);
    for (const std::string_view known : {"sendVstEvents", "receiveVstEvents", "receiveVstMidiEvent",
                                         "receiveVstTimeInfo"})
        if (asked == known)
            return 1;
    return 0;
}

bool Quenmira::output_properties(vst2::int32 index, vst2::VstPinProperties& properties)
{
    // A refused pin leaves the host's record untouched.
    if (index != 0 && index != 1)
        return false;
    // Fields not set below reach the host as zero.
    std::memset(&properties, 0, sizeof properties);
    // Numbers start at 0, so pin 1 is labelled "Output channel 1" and "Out 1".
    const std::string number = std::to_string(index);
    copy_to_host_buffer("Output channel " + number, properties.label, sizeof properties.label);
    copy_to_host_buffer("Out " + number, properties.shortLabel, sizeof properties.shortLabel);
    properties.flags = vst2::kVstPinIsActive;
    properties.arrangementType = vst2::kSpeakerArrUserDefined;
    return true;
}

} // namespace quenmira
