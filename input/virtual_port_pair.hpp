// Asks the outside pair library ("VSPDCTL.DLL", libvspdctl.so here) for a
// pair of connected virtual serial ports, so that another program can write
// into the first port while this one reads the second. Any earlier pair of
// the first name is deleted first. A missing library, a missing "CreatePair"
// or its refusal all give FALSE; without the library nothing waits, otherwise
// the call pauses 500 ms around the creation.
#pragma once

#include "input/comm.hpp"

#include <cstdint>
#include <functional>
#include <string>

// Where the pair library is found and how the pauses are taken; tests
// substitute both.
struct CPairLibrary {
    std::string m_strName = "VSPDCTL.DLL";
    std::function<void(std::uint32_t)> m_sleep;  // empty: platform::Sleep
};

BOOL CreateVirtualPortPair(const std::string& first, const std::string& second);
BOOL CreateVirtualPortPair(const std::string& first, const std::string& second, const CPairLibrary& library);
