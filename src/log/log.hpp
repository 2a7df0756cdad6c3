#pragma once
// The plug-in's log file, ~/tmp/Quenmira.log. Every function is safe to call
// before the log is opened or when it could not be opened: records are dropped.
#include <string_view>

namespace quenmira::log {

// Creates ~/tmp if needed, truncates the log file (creating it when absent),
// installs the terminate handler and writes "init". Returns false, without
// waiting, when the log is not a regular file (a FIFO, a device, a folder) or
// cannot be opened.
bool open();

void info(std::string_view message);
void error(std::string_view message);

// Balances one successful open(). When the last one is closed the logger is
// dropped and the previous terminate handler restored, so nothing in the process
// points into the library once a host unloads it.
void close();

} // namespace quenmira::log
