// Texts cross between our code and wxWidgets as UTF-8 byte strings.
#pragma once

#include <wx/string.h>

#include <string>

namespace platform {

inline wxString toWx(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

inline std::string fromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

}  // namespace platform
