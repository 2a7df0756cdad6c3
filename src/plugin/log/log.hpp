#pragma once
// The plug-in's log file, ~/tmp/Quenmira.log. Every function is safe to call
// before the log is opened or when it could not be opened: records are dropped.
#include <string_view>

namespace quenmira::log {

// Creates ~/tmp if needed, truncates the log file, installs the terminate
// handler and writes "init". Returns false when no log file could be opened.
bool open();

void info(std::string_view message);
void error(std::string_view message);

// Drops the logger; later records are discarded.
void close();

} // namespace quenmira::log
