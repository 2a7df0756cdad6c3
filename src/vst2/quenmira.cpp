/*
 * Translates the raw pointers, sizes and numbers of the VST 2.4 interface into calls on
 * PluginInstance. Null pointers and sizes out of range are mostly turned away before the instance
 * is touched. Results the host reads after the call, the chunk bytes and the editor rectangle, are
 * kept in members so that their addresses outlive it.
 */
#include "vst2/quenmira.hpp"

#include "instance/host_text.hpp"
#include "vst2/vst2_midi_input.hpp"

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenmira {

std::unique_ptr<Quenmira> Quenmira::create(std::unique_ptr<HostServices> host, std::uint64_t noise_seed) {
    std::unique_ptr<PluginInstance> instance = PluginInstance::create(std::move(host), noise_seed);
    // Stopping here means no Quenmira exists without an instance, which is why the other methods
    // use instance_ untested.
    if (!instance)
        return nullptr;
    return std::unique_ptr<Quenmira>(new Quenmira(std::move(instance)));
}

void Quenmira::process_events(const vst2::VstEvents* events) { send_midi_events(events, *instance_); }

void Quenmira::process(float** outputs, std::int32_t frames) {
    // The sign is checked before the cast below, where -1 frames would become 4294967295.
    // `outputs` must hold two channel pointers, as many as plugin_info::num_outputs announces.
    if (outputs == nullptr || frames <= 0)
        return;
    instance_->render(outputs[0], outputs[1], 0, static_cast<std::uint32_t>(frames));
}

std::int64_t Quenmira::get_chunk(bool preset_only, void** data) {
    if (data == nullptr)
        return 0;
    const StateScope scope = preset_only ? StateScope::Program : StateScope::Bank;
    // save_state runs while the ChunkBuffers mutex is held, so it must not call back into chunks_
    // on this thread.
    const std::span<const char> kept = chunks_.build_and_keep([&] { return instance_->save_state(scope); });
    *data = const_cast<char*>(kept.data()); // the interface's pointer is not const
    return static_cast<std::int64_t>(kept.size());
}

bool Quenmira::set_chunk(const void* data, std::int64_t size, bool preset_only) {
    // A negative size has to stop here, since the cast to size_t would make it an enormous length.
    if (data == nullptr || size <= 0)
        return false;
    return instance_->load_state({static_cast<const char*>(data), static_cast<std::size_t>(size)},
                                 preset_only ? StateScope::Program : StateScope::Bank);
}

bool Quenmira::set_midi_channel(vst2::intptr value) {
    if (value == 0) {
        instance_->set_midi_channel(MidiChannelSetting());
        return true;
    }
    const std::optional<MidiChannelSetting> channel = MidiChannelSetting::channel(value);
    // A refused value such as 17 gives no setting, and the instance is left as it was.
    if (channel)
        instance_->set_midi_channel(*channel);
    return channel.has_value();
}

bool Quenmira::load_tuning(vst2::QuenmiraTuningFiles& files) {
    if (files.scale_path == nullptr) {
        instance_->reset_tuning();
        return true;
    }
    std::string reason;
    const bool loaded = instance_->load_tuning_files(files.scale_path,
                                                     files.keymap_path != nullptr ? files.keymap_path : "", reason);
    // Written only on failure; after a success `files.reason` still holds whatever the caller had
    // there.
    if (!loaded)
        copy_to_host_buffer(reason, files.reason, sizeof files.reason);
    return loaded;
}

const vst2::ERect& Quenmira::editor_rect() {
    const toolkit::PixelSize size = instance_->editor().size_in_pixels();
    // ERect runs top, left, bottom, right, so height comes before width: 800 wide by 600 high
    // gives {0, 0, 600, 800}. Each side must fit in 16 bits, at most 32767.
    editor_rect_ = {0, 0, static_cast<std::int16_t>(size.height), static_cast<std::int16_t>(size.width)};
    return editor_rect_;
}

vst2::intptr Quenmira::can_do(const char* text) {
    if (text == nullptr)
        return 0;
    const std::string_view asked(text);
    for (const std::string_view known :
         {"sendVstEvents", "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
        if (asked == known)
            return 1;
    return 0;
}

bool Quenmira::output_properties(vst2::int32 index, vst2::VstPinProperties& properties) {
    if (index != 0 && index != 1)
        return false;
    // Clears the whole record first, so fields not set below, such as `future`, hold zeros instead
    // of the host's old bytes.
    std::memset(&properties, 0, sizeof properties);
    const std::string number = std::to_string(index);
    copy_to_host_buffer("Output channel " + number, properties.label, sizeof properties.label);
    // The short label has 8 bytes; "Out 1" takes 6 with its zero.
    copy_to_host_buffer("Out " + number, properties.shortLabel, sizeof properties.shortLabel);
    properties.flags = vst2::kVstPinIsActive;
    properties.arrangementType = vst2::kSpeakerArrUserDefined;
    return true;
}

} // namespace quenmira
