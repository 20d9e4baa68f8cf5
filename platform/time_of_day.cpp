/*
 * Adds the realtime clock's whole milliseconds to its seconds, broken down by localtime_r into the
 * local hour, minute and second.
 */
#include "platform/time_of_day.hpp"

#include <time.h>

namespace platform {

std::int32_t MillisecondsSinceMidnight()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000
           + static_cast<std::int32_t>(now.tv_nsec / 1000000);
}

}  // namespace platform
