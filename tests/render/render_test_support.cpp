/*
 * Turns MIDI content into files, runs the renderer on them as a child process and reads back what
 * it produced. Events built on `vlq` are joined by `concat`, wrapped by `track`, put behind a
 * header by `midi_file` and saved by `write_file`. `run_render` then forks, collects both output
 * streams and the exit status under a single deadline, and `read_wav` or `read_log` load the
 * results. Failures to set up a run or open a WAV file throw; a run past its deadline is recorded
 * as a test failure instead.
 */
#include "render_test_support.hpp"

#include "support/child_process.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quenmira::render::test_support {

// Builds the number from its last byte backwards: the low seven bits go in first with the top bit
// clear, which marks the end, and higher groups are put in front with it set. 480 becomes 83 60,
// and 0 still gives one byte.
Bytes vlq(std::uint32_t value) {
    Bytes bytes{static_cast<std::uint8_t>(value & 0x7F)};
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The appended End of Track has a delta time of 0 and counts towards the chunk length, which is
// stored big-endian.
Bytes track(const Bytes& events) {
    const Bytes body = concat({events, {0x00, 0xFF, 0x2F, 0x00}});
    const auto size = static_cast<std::uint32_t>(body.size());
    return concat({{'M', 'T', 'r', 'k', std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8),
                    std::uint8_t(size)},
                   body});
}

// Format and track count fill only the low byte of their 16-bit fields, so at most 255 tracks fit.
// The division uses both bytes: 480 is written as 01 E0.
Bytes midi_file(int format, int division, const std::vector<Bytes>& tracks) {
    Bytes bytes = {'M',
                   'T',
                   'h',
                   'd',
                   0,
                   0,
                   0,
                   6,
                   0,
                   std::uint8_t(format),
                   0,
                   std::uint8_t(tracks.size()),
                   std::uint8_t(division >> 8),
                   std::uint8_t(division)};
    for (const auto& t : tracks)
        bytes.insert(bytes.end(), t.begin(), t.end());
    return bytes;
}

// The channel is ORed into the status byte, so it must be 0 to 15; a larger one would change the
// kind of event.
Bytes note_on(std::uint32_t delta, int key, int velocity, int channel) {
    return concat({vlq(delta), {std::uint8_t(0x90 | channel), std::uint8_t(key), std::uint8_t(velocity)}});
}

Bytes note_off(std::uint32_t delta, int key, int channel) {
    return concat({vlq(delta), {std::uint8_t(0x80 | channel), std::uint8_t(key), 0}});
}

// The tempo has 24 bits, high byte first: 500000 microseconds becomes 07 A1 20. Bits above the
// 24th are dropped.
Bytes tempo(std::uint32_t delta, std::uint32_t us) {
    return concat({vlq(delta), {0xFF, 0x51, 0x03, std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)}});
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

namespace {

// Takes over the descriptor: reads from its current position until end of file or an error, then
// closes it.
std::string drain(int descriptor) {
    std::string text;
    std::array<char, 4096> buffer;
    ssize_t got;
    while ((got = read(descriptor, buffer.data(), buffer.size())) > 0)
        text.append(buffer.data(), std::size_t(got));
    close(descriptor);
    return text;
}

// Reads a pipe until its writer closes it or `end` has passed.
std::string drain_until(int descriptor, std::chrono::steady_clock::time_point end) {
    std::string text;
    std::array<char, 4096> buffer;
    for (;;) {
        // Worked out anew each round, so data trickling in or a signal cannot push the deadline
        // back. Less than a whole millisecond left counts as none.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd readable{descriptor, POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
        // A signal that interrupts the poll is no end of output; the loop polls again with the
        // time that remains.
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout leaves 0 here, just as end of file does, so both leave the loop with the text
        // read so far.
        const ssize_t got = ready > 0 ? read(descriptor, buffer.data(), buffer.size()) : 0;
        if (got <= 0)
            break;
        text.append(buffer.data(), std::size_t(got));
    }
    close(descriptor);
    return text;
}

} // namespace

CommandResult run_render(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::function<bool()>& interrupt_when) {
    // Standard error goes to a file while standard output is read, so neither pipe can fill up.
    char err_path[] = "/tmp/render-test-stderr-XXXXXX";
    const int err_descriptor = mkstemp(err_path);
    int out_pipe[2];
    if (err_descriptor < 0 || pipe(out_pipe) != 0)
        throw std::runtime_error("cannot create pipes");
    const pid_t child = fork();
    if (child == 0) {
        // The child's output streams are redirected before exec, which keeps descriptors 1 and 2
        // in place for the new program.
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_descriptor, STDERR_FILENO);
        close(out_pipe[0]);
        // Set in the child after the fork, so the variables never reach the test process or later
        // runs.
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(kRenderProgram.c_str())};
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, and 127 is the shell's code for a command not found.
        _exit(127);
    }
    // While the parent held a write end of its own, the pipe would never report end of file and
    // the read would last until the deadline.
    close(out_pipe[1]);
    if (interrupt_when) {
        // Waits at most about 10 s (1000 rounds of 10 ms); the signal is then sent even if the
        // condition never came true.
        for (int wait = 0; wait < 1000 && !interrupt_when(); ++wait)
            usleep(10000);
        kill(child, SIGINT);
    }
    CommandResult result;
    // The deadline starts after any wait for the interrupt, and reading the output and waiting for
    // the exit share it.
    const auto end = std::chrono::steady_clock::now() + kRenderDeadline;
    result.out = drain_until(out_pipe[0], end);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (const std::optional<int> status = test::wait_for_exit(child, std::max(left, std::chrono::milliseconds(0)))) {
        // Death by a signal is reported as shells do, 128 plus its number: SIGINT, signal 2, gives
        // 130.
        result.exit_code = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    } else {
        // The failure does not throw, so the output gathered so far is still returned, with
        // exit_code left at -1.
        ADD_FAILURE() << "quenmira-render still ran after " << kRenderDeadline.count() << " ms, killed";
    }
    // The child's standard error shares this descriptor's file offset, which its writes moved
    // forward; without the rewind, the read would start after the text.
    lseek(err_descriptor, 0, SEEK_SET);
    result.err = drain(err_descriptor);
    unlink(err_path);
    return result;
}

Wav read_wav(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path.string());
    Wav wav;
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    wav.format = info.format;
    wav.frames = info.frames;
    // Sized in single samples, while sf_readf_float counts frames: 100 stereo frames need 200
    // floats.
    wav.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, wav.samples.data(), info.frames);
    sf_close(file);
    return wav;
}

TemporaryFolder::TemporaryFolder() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/render-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code, remove_all reports a failed removal without throwing, which a destructor
    // must not do.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

// Lists the top level only, in whatever order the directory yields, so tests expecting several
// names should sort them first.
std::vector<std::string> TemporaryFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename());
    return names;
}

std::vector<std::vector<std::string>> read_log(const std::filesystem::path& path) {
    std::ifstream stream(path);
    std::vector<std::vector<std::string>> lines;
    // A blank line gives an empty word list, so indices match the lines of the log; a file that
    // cannot be opened gives no lines.
    for (std::string line; std::getline(stream, line);) {
        std::istringstream words(line);
        lines.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    return lines;
}

} // namespace quenmira::render::test_support
