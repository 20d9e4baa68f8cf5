// The diagnostic log. By default it writes nowhere; a test or a front end may
// install a sink. Nothing in the program depends on what is logged.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace platform {

using LogSink = std::function<void(const std::string&)>;

// Replaces the sink (an empty function turns logging off). Safe from any thread.
void SetLogSink(LogSink sink);

// Installs a sink that writes every text to standard error as one line of its
// own (see LogLine), for a user who asked to see the log (the console's
// --verbose, VELTROP_LOG=1 for the window). Nothing goes to a file.
void LogToStandardError();

// One log line: the local date and time `when` to the millisecond
// ("2026-12-13 05:40:01.123 "), then `text` without its trailing line feeds,
// any other control character shown as a space so a text never spans lines,
// then one line feed.
std::string LogLine(const timespec& when, const std::string& text);

}  // namespace platform

// Passes one text to the installed sink, if any. Callable from any thread.
void Log(const std::string& text);
