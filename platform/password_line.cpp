/*
 * Strips one trailing CR too, so a file saved with CRLF line ends gives the same password.
 */
#include "platform/password_line.hpp"

namespace platform {

std::optional<std::string> ReadPasswordLine(std::istream& in)
{
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace platform
