// The local time of day, as used to space retries.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since local midnight: 0 to 86,399,999 (a leap second may give
// up to 86,400,999).
std::int32_t MillisecondsSinceMidnight();

}  // namespace platform
