#include "platform/log.hpp"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/retry_on_interrupt.hpp"

namespace {

// Guards the sink: the window thread and the worker thread both log.
std::mutex sinkMutex;
platform::LogSink currentSink;

// Writes all of `line` to standard error; a closed or full standard error
// loses the line, which nothing depends on.
void WriteToStandardError(const std::string& line)
{
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = platform::RetryOnInterrupt(
            [&] { return ::write(STDERR_FILENO, line.data() + done, line.size() - done); });
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

namespace platform {

void SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    currentSink = std::move(sink);
}

void LogToStandardError()
{
    // Log calls the sink under sinkMutex, so lines of two threads never mix.
    SetLogSink([](const std::string& text) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        WriteToStandardError(LogLine(now, text));
    });
}

std::string LogLine(const timespec& when, const std::string& text)
{
    tm local{};
    localtime_r(&when.tv_sec, &local);
    char stamp[40];
    const int length = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld ",
                                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec, when.tv_nsec / 1000000);
    std::string line(stamp, static_cast<std::size_t>(length));
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        line += (c < 0x20 || c == 0x7f) ? ' ' : text[i];
    }
    line += '\n';
    return line;
}

}  // namespace platform

void Log(const std::string& text)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    if (currentSink)
        currentSink(text);
}
