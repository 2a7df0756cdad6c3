/*
 * Runs the renderer's command line: it parses the options, checks what it can without the plug-in,
 * loads the plug-in, puts it into the requested state, and then lists, saves or renders.
 * run_render_command fills an Options and hands it to run, whose helpers refuse a bad request by
 * throwing; the exception becomes one line on stderr and the exit code. The order inside run
 * matters, because state options override one another and nothing may be saved before the render
 * has been accepted. The signal handlers share only the stop_requested flag with the rest.
 */
#include "render_command.hpp"

#include "file_io.hpp"
#include "loaded_plugin.hpp"
#include "midi_file.hpp"
#include "plugin_state.hpp"
#include "progress_bar.hpp"
#include "render_error.hpp"
#include "renderer.hpp"
#include "stop_request.hpp"
#include "wav_writer.hpp"

#include <CLI/CLI.hpp>

#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenmira::render {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramName = "quenmira-render";
// Longer renders need --max-length: a stray huge delta time in a MIDI file would
// otherwise fill the disk.
constexpr double kDefaultMaxLengthSeconds = 2 * 3600.0;

// SIGINT and SIGTERM: the render stops at the next block, a copy into a stream at
// its next write, and the unfinished output is removed on the way out.
void request_stop(int) { stop_requested.store(true, std::memory_order_relaxed); }

// One of the state options, in the order it was given on the command line.
struct StateChange {
    // Selects the plug-in state call that apply_state_change makes; the argument stays raw text
    // until then.
    enum class Kind { Preset, Bank, Program, ProgramName, SetText, SetValue } kind;
    std::string argument;
};

// What the command line asked for. An empty string in a file option means it was not given, and an
// empty input means the run does not render at all.
struct Options {
    std::string input;
    std::string output;
    std::string plugin;
    int rate = 44100;
    int block = 512;
    std::string format = "f32";
    // Empty when --tail is absent, which leaves the end of the render to the output's decay; 0 is
    // a valid request for no tail.
    std::optional<double> tail;
    double max_length = kDefaultMaxLengthSeconds;
    // Seed and channel stay text so that their own parsers word the errors, and optional so that
    // "not given" differs from 0: without the option the plug-in gets no call at all.
    std::optional<std::string> seed;
    std::optional<std::string> channel;
    std::string scale;
    std::string keymap;
    std::vector<StateChange> state_changes;
    bool force = false;
    std::string save_preset;
    std::string save_bank;
    bool list_params = false;
    bool quiet = false;
};

const char* kDescription = "Plays a standard MIDI file (type 0 or 1) through a VST 2.4 instrument and writes the\n"
                           "result as a WAV file. The preset options (--preset, --bank, --program, --program-name,\n"
                           "--set, --set-value) are applied in the order given, before rendering; --save-preset and\n"
                           "--save-bank then write the resulting state (INPUT and -o may be left out to only make\n"
                           "presets).";

fs::path default_plugin_path() {
    std::error_code error;
    // If the link cannot be read, the result is an empty path and `beside` shrinks to a bare file
    // name. The test of `error` below keeps that from matching a file in the current directory.
    const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / "quenmira.so";
    if (!error && fs::exists(beside))
        return beside;
    const char* home = std::getenv("HOME");
    // getenv returns null when HOME is unset, and a path cannot be built from a null pointer.
    const fs::path installed = fs::path(home ? home : "") / ".vst" / "quenmira.so";
    if (fs::exists(installed))
        return installed;
    throw RenderError("no plug-in found: neither " + beside.string() + " nor " + installed.string() +
                      " exists; name one with --plugin");
}

std::string decibels(double amplitude) {
    // Silence has no logarithm, so it is answered first. Full scale 1.0 gives 0.0 dBFS and 0.5
    // gives -6.0.
    if (amplitude <= 0.0)
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(amplitude));
    return text;
}

std::string summary_line(const Options& options, const RenderStats& stats) {
    char text[512];
    // Audio seconds per second of waiting: 60 s rendered in 4 s is 15.0x. A run too short to
    // measure reports 0 rather than dividing by zero.
    const double speed = stats.wall_seconds > 0.0 ? stats.seconds / stats.wall_seconds : 0.0;
    const std::string name = is_standard_output(options.output) ? "standard output" : options.output;
    // snprintf stops at the buffer's end, so a very long output path cuts the line short.
    std::snprintf(text, sizeof text, "%s: %.2f s, %d Hz %s %s, peak %s, RMS %s, %.1fx real time", name.c_str(),
                  stats.seconds, options.rate, stats.channels == 1 ? "mono" : "stereo", options.format.c_str(),
                  decibels(stats.peak).c_str(), decibels(stats.rms).c_str(), speed);
    return text;
}

// "77:40:20" for 279620.3 seconds.
std::string clock_text(double seconds) {
    // Worked through for the example: 279620 / 3600 floors to 77 hours, 279620 / 60 floors to 4660
    // minutes, which leaves 40 modulo 60, and 279620 modulo 60 leaves 20 seconds. The fraction is
    // dropped, not rounded.
    const double whole = std::floor(seconds);
    // %.0f writes a double in full, which can take about 300 digits for the largest values.
    // Staying in doubles avoids overflowing an integer hour count.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f:%02d:%02d", std::floor(whole / 3600),
                  static_cast<int>(std::fmod(std::floor(whole / 60), 60)), static_cast<int>(std::fmod(whole, 60)));
    return text;
}

// Refuses, before anything is written, a render longer than --max-length or one
// whose length or size does not even fit in 64 bits.
std::uint64_t checked_render_bytes(const Options& options, const MidiFile& midi, const RenderSettings& settings,
                                   int channels, SampleFormat format) {
    const std::string piece = "'" + options.input + "'";
    const std::string allowed = "; --max-length allows " + clock_text(options.max_length);
    const std::optional<std::int64_t> frames = max_output_frames(midi, settings);
    // The -1 only lets the call be made when there is no frame count; the test of `frames` below
    // refuses that case whatever comes back.
    const std::optional<std::uint64_t> bytes = wav_data_bytes(frames.value_or(-1), channels, format);
    if (!frames || !bytes)
        throw RenderError(piece + " asks for more audio than can be counted" + allowed);
    const double seconds = static_cast<double>(*frames) / options.rate;
    // A render of exactly the allowed length passes. For example, 441000 frames at 44100 Hz are 10
    // seconds, accepted with --max-length 10.
    if (seconds > options.max_length)
        throw RenderError(piece + " asks for " + clock_text(seconds) + " of audio (" + byte_size_text(*bytes) +
                          " as " + (channels == 1 ? "a mono " : "a stereo ") + options.format + " WAV file)" +
                          allowed);
    return *bytes;
}

// Two outputs on standard output would interleave into garbage.
void check_standard_output_use(const Options& options) {
    // Each bool counts as 0 or 1, so the sum is the number of files going to standard output.
    const int files = is_standard_output(options.output) + is_standard_output(options.save_preset) +
                      is_standard_output(options.save_bank);
    // The parameter list is printed there too, so it tolerates no file beside it.
    if (files > 1 || (files == 1 && options.list_params))
        throw RenderError(
            "only one of -o, --save-preset, --save-bank and --list-params can write to standard output");
}

// A file name with the words an error message uses for it; check_outputs_are_distinct puts the
// option's name in the role instead.
struct NamedFile {
    std::string role; // "the MIDI file"
    std::string name;
};

// Refuses an output that would replace a file the run reads: `-o song.mid` would put
// the render where the MIDI file was. Every name of a file counts (a hard link, a
// symlink to it). A preset or bank output may replace a preset or bank file read
// (editing it in place): those are read whole before anything is written, and
// written atomically.
void check_outputs_spare_inputs(const Options& options, const fs::path& plugin_path) {
    // The plug-in is listed even when nothing is rendered, as each run loads it.
    std::vector<NamedFile> program_inputs{{"the plug-in", plugin_path.string()}};
    if (!options.input.empty())
        program_inputs.push_back({"the MIDI file", options.input});
    std::vector<NamedFile> state_inputs;
    for (const auto& change : options.state_changes) {
        if (change.kind == StateChange::Kind::Preset)
            state_inputs.push_back({"the preset file", change.argument});
        if (change.kind == StateChange::Kind::Bank)
            state_inputs.push_back({"the bank file", change.argument});
    }
    const auto refuse_if_read = [](const char* option, const std::string& output,
                                   const std::vector<NamedFile>& inputs) {
        if (output.empty() || is_standard_output(output))
            return;
        const std::optional<FileIdentity> target = regular_file_identity(output);
        if (!target)
            return; // a new file, or a stream that is copied into, never replaced
        for (const NamedFile& input : inputs) {
            // An input without an identity gives an empty optional, which never equals the target,
            // so it simply does not match here.
            if (regular_file_identity(input.name) == target)
                throw RenderError(std::string(option) + " '" + output + "' is " + input.role + " '" + input.name +
                                  "' itself; writing there would replace it");
        }
    };
    refuse_if_read("-o", options.output, program_inputs);
    // A WAV file is no edited preset, so -o may not replace a preset or bank file either; the two
    // save options are left out of this stricter test.
    refuse_if_read("-o", options.output, state_inputs);
    refuse_if_read("--save-preset", options.save_preset, program_inputs);
    refuse_if_read("--save-bank", options.save_bank, program_inputs);
}

// Two outputs naming one file would leave only the one written last. A file that is
// there already is known by its identity, a new one by its path with the links of its
// folders resolved.
bool same_output_file(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> first = regular_file_identity(a), second = regular_file_identity(b);
    // If just one of the two exists already, one optional is empty and they compare unequal, which
    // is right: an existing file and a new one cannot be the same.
    if (first || second)
        return first == second;
    std::error_code error;
    // weakly_canonical also accepts paths whose last parts do not exist yet, so "x/../a.wav" and
    // "a.wav" resolve to the same new file.
    const fs::path resolved_a = fs::weakly_canonical(a, error), resolved_b = fs::weakly_canonical(b, error);
    return !error && resolved_a == resolved_b;
}

void check_outputs_are_distinct(const Options& options) {
    const NamedFile outputs[] = {
        {"-o", options.output}, {"--save-preset", options.save_preset}, {"--save-bank", options.save_bank}};
    // Visits each pair once, with b the option further down the list, so the message blames the
    // later one.
    for (std::size_t later = 1; later < std::size(outputs); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            const NamedFile& a = outputs[earlier];
            const NamedFile& b = outputs[later];
            // Standard output is left out because check_standard_output_use has already handled
            // it.
            if (a.name.empty() || b.name.empty() || is_standard_output(a.name) || is_standard_output(b.name))
                continue;
            if (same_output_file(a.name, b.name))
                throw RenderError(b.role + " '" + b.name + "' is also the output of " + a.role +
                                  "; one would replace the other");
        }
    }
}

int parse_program_number(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end is compared too:
    // "3x" would otherwise pass as 3. A minus sign does parse, so the range is not checked here.
    if (error != std::errc{} || end != text.data() + text.size())
        throw RenderError("--program expects a number, got '" + text + "'");
    return value;
}

// A decimal number of 64 bits, without sign (an unsigned parse alone reads -1 as 2^64-1).
std::uint64_t parse_seed(const std::string& text) {
    std::uint64_t value = 0;
    // from_chars accepts a minus sign for signed types only, so "-1" fails at once; 2^64 fails as
    // out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        throw RenderError("--seed expects a whole number from 0 to 18446744073709551615, got '" + text + "'");
    return value;
}

// "omni" (0) or a channel from 1 to 16.
int parse_midi_channel(const std::string& text) {
    if (text == "omni")
        return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number 0 is refused although it is the value for omni: only the word gives it.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 16)
        throw RenderError("--channel expects omni or a channel from 1 to 16, got '" + text + "'");
    return value;
}

// `force` reaches just the two file loaders. A program number is parsed here, so a mistyped one is
// reported after the plug-in has loaded and the changes before it have been applied.
void apply_state_change(LoadedPlugin& plugin, const StateChange& change, bool force) {
    switch (change.kind) {
    case StateChange::Kind::Preset: load_preset(plugin, change.argument, force); break;
    case StateChange::Kind::Bank: load_bank(plugin, change.argument, force); break;
    case StateChange::Kind::Program: select_program(plugin, parse_program_number(change.argument)); break;
    case StateChange::Kind::ProgramName: set_program_name(plugin, change.argument); break;
    case StateChange::Kind::SetText: set_parameter_text(plugin, change.argument); break;
    case StateChange::Kind::SetValue: set_parameter_value(plugin, change.argument); break;
    }
}

void print_parameters(LoadedPlugin& plugin) {
    for (const auto& parameter : list_parameters(plugin))
        std::printf("%3d  %-24s %-20s %.6f\n", parameter.index, parameter.name.c_str(), parameter.display.c_str(),
                    static_cast<double>(parameter.value));
}

void run(const Options& options) {
    // Splits the run into its two modes; the three checks below demand input and output together,
    // or else some other work to do.
    const bool rendering = !options.input.empty();
    if (rendering && options.output.empty())
        throw RenderError("no output file: give one with -o OUTPUT.wav");
    if (!rendering && !options.output.empty())
        throw RenderError("no MIDI file to render into " + options.output);
    if (!rendering && options.save_preset.empty() && options.save_bank.empty() && !options.list_params)
        throw RenderError("nothing to do: give INPUT.mid -o OUTPUT.wav, --save-preset, --save-bank or --list-params");

    check_standard_output_use(options);
    if (!options.keymap.empty() && options.scale.empty())
        throw RenderError("--keymap maps the keys of a scale: give the scale with --scale FILE.scl");
    // Parsed before the plug-in loads so that a typo fails early. The fallback 0 is never sent,
    // because the calls below test the options again.
    const std::uint64_t seed = options.seed ? parse_seed(*options.seed) : 0;
    const int channel = options.channel ? parse_midi_channel(*options.channel) : 0;

    // Everything that can be checked before the plug-in starts is checked first.
    std::optional<MidiFile> midi;
    if (rendering)
        midi = read_midi_file(options.input);
    const SampleFormat format = parse_sample_format(options.format);
    // An explicit --plugin is taken as given, and the default places are searched only without it.
    const fs::path plugin_path = options.plugin.empty() ? default_plugin_path() : fs::path(options.plugin);
    const RenderSettings settings{options.rate, options.block, options.tail};
    // These need nothing but the paths, so they run before the plug-in starts and before an output
    // is opened.
    check_outputs_spare_inputs(options, plugin_path);
    check_outputs_are_distinct(options);

    auto plugin = LoadedPlugin::load(plugin_path, options.rate, options.block);
    if (options.seed)
        set_noise_seed(*plugin, seed);
    // A render too long, or too large for the disk, is refused before any preset is saved.
    std::optional<WavWriter> writer;
    // The writer stays empty in a run that only lists or saves.
    if (rendering) {
        // At most stereo is written: a plug-in with eight outputs gives a two-channel file.
        const int channels = std::min(plugin->effect().numOutputs, 2);
        const std::uint64_t max_bytes = checked_render_bytes(options, *midi, settings, channels, format);
        // Chosen from the largest possible size, because the actual length is known only once the
        // render ends.
        writer.emplace(options.output, options.rate, channels, format, wav_container_for(max_bytes));
        writer->check_free_space(max_bytes);
    }
    // Later changes act on what earlier ones left: --program 3 --preset a.fxp loads the file into
    // program 3, while the reverse order loads it into the program current before.
    for (const auto& change : options.state_changes)
        apply_state_change(*plugin, change, options.force);
    // After the preset options: the channel asked for holds over a loaded bank's.
    if (options.channel)
        set_midi_channel(*plugin, channel);
    // Likewise the tuning: it holds over a loaded bank's.
    if (!options.scale.empty())
        set_tuning(*plugin, options.scale, options.keymap);
    // Listed after all changes and before the saves, so the printed values are the state the files
    // receive.
    if (options.list_params)
        print_parameters(*plugin);
    if (!options.save_preset.empty())
        save_preset(*plugin, options.save_preset);
    if (!options.save_bank.empty())
        save_bank(*plugin, options.save_bank);
    if (!rendering)
        return;

    // Declared after the writer and the plug-in, so an exception destroys it first and the bar is
    // gone before the error message is printed.
    ProgressBar progress(!options.quiet && stderr_is_terminal());
    const RenderStats stats = render_midi(
        *plugin, *midi, settings,
        [&writer](std::span<const float> interleaved, std::int64_t frames) { writer->write(interleaved, frames); },
        [&progress](double fraction, double speed) { progress.update(fraction, speed); }, &stop_requested);
    // Reached only when render_midi returns normally. An exception skips it, and unwinding then
    // destroys a writer that was never finished.
    writer->finish();
    // Erased before the summary is printed, which would otherwise start on the bar's line when
    // both streams share a terminal.
    progress.clear();
    // With a file on standard output, the summary goes where the progress bar was.
    const bool output_taken = is_standard_output(options.output) || is_standard_output(options.save_preset) ||
                              is_standard_output(options.save_bank);
    if (!options.quiet)
        std::fprintf(output_taken ? stderr : stdout, "%s\n", summary_line(options, stats).c_str());
}

// Collects the state options in command-line order: CLI11 keeps each option's values
// and, separately, the order in which options were seen.
std::vector<StateChange> ordered_state_changes(const CLI::App& app,
                                               const std::map<const CLI::Option*, StateChange::Kind>& kinds) {
    std::vector<StateChange> changes;
    // How many values of each option have been taken so far.
    std::map<const CLI::Option*, std::size_t> used;
    // An option appears here once per use. For --set a=1 --bank x --set b=2 the order is set,
    // bank, set, and `used` gives the two sets positions 0 and 1 in their own results, so a=1, x
    // and b=2 come out in sequence.
    for (const CLI::Option* option : app.parse_order()) {
        const auto kind = kinds.find(option);
        // Options that are not state changes appear in the parse order too.
        if (kind == kinds.end())
            continue;
        const std::size_t position = used[option]++;
        changes.push_back({kind->second, option->results().at(position)});
    }
    return changes;
}

} // namespace

int run_render_command(int argc, const char* const* argv) {
    Options options;
    CLI::App app(kDescription, kProgramName);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return std::string(kProgramName) + ": " + error.what() + " (see --help)\n";
    });
    app.set_version_flag("--version", std::string(kProgramName) + " " + QUENMIRA_RENDER_VERSION_TEXT);

    app.add_option("INPUT", options.input, "Standard MIDI file to render (type 0 or 1)")->type_name("FILE.mid");
    app.add_option("-o,--output", options.output,
                   "WAV file to write (replaced only when rendering succeeds, and never when it is a file the run "
                   "reads; '-' for standard output, RF64 when longer than a WAV file can hold)")
        ->type_name("FILE.wav");
    app.add_option("--plugin", options.plugin,
                   "VST 2.4 instrument to play (default: quenmira.so beside this program, else ~/.vst/quenmira.so)")
        ->type_name("PATH");
    app.add_option("--rate", options.rate, "Sample rate in Hz")
        ->type_name("HZ")
        ->capture_default_str()
        ->check(CLI::Range(8000, 384000));
    app.add_option("--block", options.block, "Block size in frames (any size from 1)")
        ->type_name("FRAMES")
        ->capture_default_str()
        ->check(CLI::Range(1, 1 << 20));
    app.add_option("--format", options.format, "Sample format of the WAV file: f32, s16 or s24")
        ->type_name("FORMAT")
        ->capture_default_str()
        ->check(CLI::IsMember({"f32", "s16", "s24"}));
    app.add_option("--tail", options.tail,
                   "Seconds rendered after the last event (default: until the output stays below -120 dBFS "
                   "for 0.5 s, at most 30 s)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--max-length", options.max_length,
                   "Longest render accepted, in seconds, tail included (a render asking for more is refused "
                   "before it starts)")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--seed", options.seed,
                   "Seed of the plug-in's noise, 0 to 2^64-1: renders with the same seed are the same file "
                   "(default: new noise every render; needs a plug-in that takes Quenmira's seed call)")
        ->type_name("N");
    app.add_option("--channel", options.channel,
                   "MIDI channel the instrument hears, 1 to 16, or omni for every channel; set after the preset "
                   "options, so it holds over a loaded bank's and is saved by --save-bank (default: the "
                   "instrument's own setting, omni unless a loaded bank sets one; needs a plug-in that takes "
                   "Quenmira's channel call)")
        ->type_name("N|omni");
    app.add_option("--scale", options.scale,
                   "Scala scale (.scl) the instrument plays in; set after the preset options, so it holds over a "
                   "loaded bank's and is saved by --save-bank (default: the instrument's own tuning, 12-tone equal "
                   "temperament unless a loaded bank sets one; needs a plug-in that takes Quenmira's tuning call)")
        ->type_name("FILE.scl");
    app.add_option("--keymap", options.keymap,
                   "Scala keyboard mapping (.kbm) for --scale (default: the scale's 1/1 on key 60 at 261.6255653 Hz, "
                   "one key a degree)")
        ->type_name("FILE.kbm");

    // Keyed by pointers to options that `app` owns, so it is useful only while `app` lives.
    std::map<const CLI::Option*, StateChange::Kind> kinds;
    const auto state_option = [&](const char* name, StateChange::Kind kind, const char* type, const char* help) {
        // The callback is empty because no variable receives the values: they stay in the option's
        // results, where ordered_state_changes finds them. One value per use together with TakeAll
        // makes the option repeatable without swallowing the argument after its value.
        CLI::Option* option = app.add_option(name, CLI::callback_t{}, help)
                                  ->type_name(type)
                                  ->type_size(1)
                                  ->expected(1)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        kinds[option] = kind;
    };
    state_option("--preset", StateChange::Kind::Preset, "FILE",
                 "Load a program file (.fxp, parameter or chunk form) or a raw chunk into the current program");
    state_option("--bank", StateChange::Kind::Bank, "FILE",
                 "Load a bank file (.fxb, parameter or chunk form) or a raw bank chunk");
    state_option("--program", StateChange::Kind::Program, "N", "Select program N (counting from 0)");
    state_option("--program-name", StateChange::Kind::ProgramName, "TEXT",
                 "Rename the current program (the name stored in saved presets)");
    state_option("--set", StateChange::Kind::SetText, "NAME=TEXT",
                 "Set a parameter by name from its text, as typed into a host (e.g. \"Op. 2 volume=0.5\")");
    state_option("--set-value", StateChange::Kind::SetValue, "INDEX=X",
                 "Set a parameter's normalised value from 0 to 1 (the parameter by index or by name)");
    app.add_flag("--force", options.force, "Load preset and bank files made for another plug-in or parameter layout");
    app.add_option("--save-preset", options.save_preset,
                   "Write the current program as a .fxp file (chunk form for plug-ins with chunks; '-' for "
                   "standard output)")
        ->type_name("FILE.fxp");
    app.add_option("--save-bank", options.save_bank,
                   "Write all programs as a .fxb file (chunk form for plug-ins with chunks; '-' for standard output)")
        ->type_name("FILE.fxb");
    app.add_flag("--list-params", options.list_params,
                 "Print every parameter (index, name, display text, value) after the preset options are applied");
    app.add_flag("-q,--quiet", options.quiet, "Print neither the progress bar nor the summary line");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version arrive as ParseErrors as well; exit() prints the matching text and
        // returns 0 for them, or the error's code after printing the failure message.
        return app.exit(error);
    }

    // Without SA_RESTART, so a wait that never ends by itself (opening a FIFO that
    // no one reads) gives up at Ctrl-C too.
    struct sigaction stop_action {};
    // The braces above zero the whole struct, which leaves sa_flags without SA_RESTART.
    stop_action.sa_handler = request_stop;
    sigemptyset(&stop_action.sa_mask);
    sigaction(SIGINT, &stop_action, nullptr);
    sigaction(SIGTERM, &stop_action, nullptr);
    // A reader that goes away (`| head`) makes the write fail with a message, not
    // kill the program silently.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // Inside the try because at() throws if an option's results and the parse order ever
        // disagree.
        options.state_changes = ordered_state_changes(app, kinds);
        run(options);
        return 0;
    } catch (const std::exception& error) {
        // Pushes out parameters already listed, so they come before the error when both streams go
        // to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", kProgramName, error.what());
        // 130 after either signal, as the flag does not record which one arrived; other failures
        // return 1.
        return stop_requested.load() ? 128 + SIGINT : 1;
    } catch (...) {
        // Only a plug-in throws something that is not a std::exception.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: the plug-in raised an unknown exception\n", kProgramName);
        return 1;
    }
}

} // namespace quenmira::render
