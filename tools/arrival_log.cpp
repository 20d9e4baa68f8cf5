/*
 * Opens the arrivals file once, truncating earlier content, and appends one timestamped line per
 * record call.
 */
#include "tools/arrival_log.hpp"

#include <chrono>
#include <stdexcept>

namespace tools {

ArrivalLog::ArrivalLog(const std::string& path) : out_(path, std::ios::trunc)
{
    if (!out_)
        throw std::runtime_error("cannot write the arrivals file " + path);
}

void ArrivalLog::record(const Arrival& arrival)
{
    // The steady clock's count since its epoch, in nanoseconds, is the TIME column.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    out_ << now << ' ' << arrival.cmd << ' ' << arrival.pos << ' ' << arrival.length << '\n' << std::flush;
}

}  // namespace tools
