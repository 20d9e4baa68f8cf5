#include "platform/log.hpp"

#include <mutex>

namespace {

// Guards the sink: the window thread and the worker thread both log.
std::mutex sinkMutex;
platform::LogSink currentSink;

}  // namespace

namespace platform {

void SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    currentSink = std::move(sink);
}

}  // namespace platform

void Log(const std::string& text)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    if (currentSink)
        currentSink(text);
}
