// The diagnostic log. By default it writes nowhere; a test or the console front
// end may install a sink. Nothing in the program depends on what is logged.
#pragma once

#include <functional>
#include <string>

namespace platform {

using LogSink = std::function<void(const std::string&)>;

// Replaces the sink (an empty function turns logging off). Safe from any thread.
void SetLogSink(LogSink sink);

}  // namespace platform

// Passes one text to the installed sink, if any. Callable from any thread.
void Log(const std::string& text);
