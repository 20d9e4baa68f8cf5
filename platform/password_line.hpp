// Reading a password from a stream: a file named on the command line, or
// standard input, so that it never stands on a command line itself.
#pragma once

#include <istream>
#include <optional>
#include <string>

namespace platform {

// The first line of `in` without its line end (a CR before the LF goes too);
// nothing when `in` has no line.
std::optional<std::string> ReadPasswordLine(std::istream& in);

}  // namespace platform
