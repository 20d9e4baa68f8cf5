/*
 * Formats the current wall-clock local time. Nanoseconds become milliseconds, then thirtieths: 999
 * ms gives 999*30/1000 = 29, so the last field runs 00 to 29.
 */
#include "net/log_timestamp.hpp"

#include <cstdio>
#include <ctime>

std::string TimeOfDayText()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const long thirtieths = (now.tv_nsec / 1000000) * 30 / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02ld", local.tm_hour, local.tm_min,
                  local.tm_sec, thirtieths);
    return text;
}
