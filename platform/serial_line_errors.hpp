// The driver's line-error counters and how their change since the last check
// becomes the CE_ error mask. The source of the counters can be replaced, so
// the mapping can be exercised on ports whose driver keeps none (ptys).
#pragma once

#include <cstdint>
#include <functional>

namespace platform::serial {

struct LineCounters {
    std::uint64_t frame = 0;
    std::uint64_t overrun = 0;      // the UART lost a byte
    std::uint64_t parity = 0;
    std::uint64_t brk = 0;
    std::uint64_t bufOverrun = 0;   // the driver's input buffer was full
};

// Reads the counters of one descriptor; false when the driver keeps none.
using CounterSource = std::function<bool(int descriptor, LineCounters& counters)>;

// Replaces the source (an empty function restores TIOCGICOUNT).
void SetCounterSource(CounterSource source);
// The counters of a descriptor through the current source.
bool ReadCounters(int descriptor, LineCounters& counters);

// CE_FRAME, CE_OVERRUN, CE_RXPARITY, CE_BREAK and CE_RXOVER for each counter
// that changed from `before` to `now` (the driver's counters wrap).
std::uint32_t LineErrorMask(const LineCounters& before, const LineCounters& now);

}  // namespace platform::serial
