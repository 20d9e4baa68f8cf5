// The local time of day for log lines: hours, minutes, seconds and thirtieths
// of a second, two digits each, separated by colons (21:45:13:07).
#pragma once

#include <string>

std::string TimeOfDayText();
