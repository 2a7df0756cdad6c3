#pragma once
// The quenmira-render command line: options, the order of state changes, and the run
// from MIDI file to WAV file with its one-line summary.
namespace quenmira::render {

// Returns the process exit code; errors are reported as one line on stderr.
int run_render_command(int argc, const char* const* argv);

} // namespace quenmira::render
