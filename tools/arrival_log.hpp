// A record of when the session server took each stream chunk and stream
// request, for measuring the relay from outside: one line per arrival,
//
//   TIME CMD POS LENGTH
//
// TIME in nanoseconds of the monotonic clock (std::chrono::steady_clock, so
// other programs on the machine can compare their own readings with it), CMD
// "broadcast", "send" or "getcache", POS the chunk's streampos or the
// cachepos asked for, LENGTH the chunk's decoded bytes (0 for getcache).
// Each line is flushed as it is written, so a reader can follow the file.
#pragma once

#include <fstream>
#include <string>

#include "tools/session_hub.hpp"

namespace tools {

class ArrivalLog {
public:
    // Throws std::runtime_error when the file cannot be made.
    explicit ArrivalLog(const std::string& path);

    void record(const Arrival& arrival);

private:
    std::ofstream out_;
};

}  // namespace tools
