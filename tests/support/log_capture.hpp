// Collects what the program passes to Log while the object lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // How many logged lines equal `text`.
    int count(const std::string& text) const;
    // Whether any logged line contains `part`.
    bool contains(const std::string& part) const;

private:
    mutable std::mutex mutex_;  // guards lines_: both program threads log
    std::vector<std::string> lines_;
};

}  // namespace testsupport
