/*
 * Reads a port's cumulative line-error counters, from a replaceable source or else the driver's
 * TIOCGICOUNT, and turns the change between two readings into a CE_ mask.
 */
#include "platform/serial_line_errors.hpp"

#include "platform/dcb.hpp"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <mutex>
#include <utility>

namespace platform::serial {

namespace {

std::mutex sourceMutex;  // guards source
CounterSource source;

bool DriverCounters(int descriptor, LineCounters& counters)
{
    serial_icounter_struct icount{};
    if (ioctl(descriptor, TIOCGICOUNT, &icount) != 0)
        return false;
    counters.frame = static_cast<std::uint32_t>(icount.frame);
    counters.overrun = static_cast<std::uint32_t>(icount.overrun);
    counters.parity = static_cast<std::uint32_t>(icount.parity);
    counters.brk = static_cast<std::uint32_t>(icount.brk);
    counters.bufOverrun = static_cast<std::uint32_t>(icount.buf_overrun);
    return true;
}

}  // namespace

void SetCounterSource(CounterSource replacement)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    source = std::move(replacement);
}

bool ReadCounters(int descriptor, LineCounters& counters)
{
    CounterSource current;
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        // The source is copied under the lock and called outside it, so a slow source never blocks
        // SetCounterSource or other readers.
        current = source;
    }
    return current ? current(descriptor, counters) : DriverCounters(descriptor, counters);
}

std::uint32_t LineErrorMask(const LineCounters& before, const LineCounters& now)
{
    std::uint32_t mask = 0;
    // Any difference, not only growth, sets the bit: before.frame 3 and now.frame 5 give CE_FRAME,
    // 0x0008.
    if (now.frame != before.frame)
        mask |= CE_FRAME;
    if (now.overrun != before.overrun)
        mask |= CE_OVERRUN;
    if (now.parity != before.parity)
        mask |= CE_RXPARITY;
    if (now.brk != before.brk)
        mask |= CE_BREAK;
    // The driver's buffer overrun, not its overrun count, is what sets CE_RXOVER.
    if (now.bufOverrun != before.bufOverrun)
        mask |= CE_RXOVER;
    return mask;
}

}  // namespace platform::serial
