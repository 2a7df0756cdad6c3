/*
 * Passes the command line to run_render_command, whose result becomes the exit status.
 */
#include "render_command.hpp"

int main(int argc, char** argv) { return quenmira::render::run_render_command(argc, argv); }
