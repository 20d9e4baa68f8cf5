/*
 * Creates a virtual serial port pair through a shared library loaded at run time, finding its
 * "DeletePair" and "CreatePair" entry points by name. The names go in as writable NUL-terminated
 * copies, and once loaded the library is freed before returning.
 */
#include "input/virtual_port_pair.hpp"

#include "platform/dynamic_library.hpp"
#include "platform/sleep.hpp"

#include <vector>

namespace {

using DeletePairFunction = std::int32_t (*)(char*);
using CreatePairFunction = std::int32_t (*)(char*, char*);

constexpr std::uint32_t kPause = 500;

// A writable, NUL-terminated copy: the library may write into its arguments.
std::vector<char> Buffer(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

}  // namespace

BOOL CreateVirtualPortPair(const std::string& first, const std::string& second)
{
    // A default CPairLibrary loads "VSPDCTL.DLL" and pauses with platform::Sleep.
    return CreateVirtualPortPair(first, second, CPairLibrary{});
}

BOOL CreateVirtualPortPair(const std::string& first, const std::string& second, const CPairLibrary& library)
{
    const auto pause = [&library](std::uint32_t milliseconds) {
        if (library.m_sleep)
            library.m_sleep(milliseconds);
        else
            platform::Sleep(milliseconds);
    };
    const platform::LibraryHandle handle = platform::LoadLibrary(library.m_strName);
    if (!handle)
        return FALSE;

    std::vector<char> firstName = Buffer(first);
    std::vector<char> secondName = Buffer(second);
    // Removes a pair left over from an earlier start.
    if (auto deletePair = reinterpret_cast<DeletePairFunction>(platform::GetSymbol(handle, "DeletePair")))
        deletePair(firstName.data());
    // The pause is taken even when no "DeletePair" is found.
    pause(kPause);

    BOOL result = FALSE;
    if (auto createPair = reinterpret_cast<CreatePairFunction>(platform::GetSymbol(handle, "CreatePair")))
        result = (createPair(firstName.data(), secondName.data()) & 0xFF) != 0 ? TRUE : FALSE;
    pause(kPause);

    platform::FreeLibrary(handle);
    return result;
}
