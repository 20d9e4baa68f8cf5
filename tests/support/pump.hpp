// Reading an input device the way the window's timer does.
#pragma once

#include "input/comm.hpp"
#include "tests/support/wait.hpp"

#include <chrono>
#include <cstddef>
#include <string>

namespace testsupport {

// Pumps the device as the window does: drain while bytes are available, then
// wait a tick; stops once `count` bytes arrived or a generous bound passed.
inline std::string Pump(CComm& device, std::size_t count)
{
    std::string got;
    WaitUntil([&] {
        while (device.IsDataAvailable())
            got += device.ReadByte();
        return got.size() >= count;
    }, std::chrono::seconds(60), std::chrono::milliseconds(1));
    return got;
}

}  // namespace testsupport
