/*
 * Installs a log sink that appends each text to lines_ under the mutex, and clears the sink with
 * nullptr on destruction; lines, count and contains copy or scan lines_ under the same lock, so
 * they can run while other threads log.
 */
#include "tests/support/log_capture.hpp"

#include <algorithm>

#include "platform/log.hpp"

namespace testsupport {

LogCapture::LogCapture()
{
    platform::SetLogSink([this](const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
    });
}

LogCapture::~LogCapture()
{
    platform::SetLogSink(nullptr);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

int LogCapture::count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), text));
}

bool LogCapture::contains(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

}  // namespace testsupport
