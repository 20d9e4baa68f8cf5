// Icons compiled into the program, as XPM data.
#pragma once

#include "res/resource.hpp"

namespace res {

// The XPM lines of the icon with this resource id (IDR_MAINFRAME), or null.
const char* const* iconXpm(int resourceId);

}  // namespace res
