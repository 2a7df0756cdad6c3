#pragma once
// A VST 2.4 instrument loaded from a shared library and driven as a host drives it:
// entry point, effOpen, rate and block size, resume and start, processing, and the
// reverse on destruction. Also answers the plug-in's requests (the host callback).
#include "vst2/aeffect.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace quenmira::render {

class LoadedPlugin {
public:
    // Loads and opens the plug-in and gives it the rate and maximum block size.
    // Throws RenderError when the library does not load, has no entry point, returns no
    // effect or a wrong magic number, or is not an instrument with audio outputs.
    static std::unique_ptr<LoadedPlugin> load(const std::filesystem::path& path, int sample_rate, int max_block_size);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    vst2::AEffect& effect() { return *effect_; }
    const std::filesystem::path& path() const { return path_; }
    vst2::intptr dispatch(vst2::int32 opcode, vst2::int32 index = 0, vst2::intptr value = 0, void* ptr = nullptr,
                          float opt = 0.0f);
    bool has_chunks() const { return (effect_->flags & vst2::effFlagsProgramChunks) != 0; }
    std::string name();

    void start(); // effMainsChanged 1, effStartProcess
    void stop();  // effStopProcess, effMainsChanged 0 (also done by the destructor)
    // Replacing processing when offered, otherwise the old accumulating call on
    // zeroed outputs.
    void process(float** inputs, float** outputs, int frames);

    // What audioMasterGetTime reports until the next call.
    void set_time_info(const vst2::VstTimeInfo& info) { time_info_ = info; }

private:
    LoadedPlugin(std::filesystem::path path, int sample_rate, int max_block_size);
    static vst2::intptr host_callback(vst2::AEffect* effect, vst2::int32 opcode, vst2::int32 index,
                                      vst2::intptr value, void* ptr, float opt);
    vst2::intptr answer(vst2::int32 opcode, vst2::intptr value, void* ptr);
    void open_library();
    void check_instrument();

    std::filesystem::path path_;
    int sample_rate_;
    int max_block_size_;
    void* library_ = nullptr;
    vst2::AEffect* effect_ = nullptr;
    bool opened_ = false;
    bool running_ = false;
    vst2::VstTimeInfo time_info_{};
};

} // namespace quenmira::render
