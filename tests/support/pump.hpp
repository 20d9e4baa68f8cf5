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

// The same with the device's block reads of at most `block` bytes.
inline std::string PumpBlocks(CComm& device, std::size_t count, std::size_t block)
{
    std::string got;
    std::string buffer(block, '\0');
    WaitUntil([&] {
        for (std::size_t n; got.size() < count && (n = device.ReadBytes(buffer.data(), block)) > 0;)
            got.append(buffer, 0, n);
        return got.size() >= count;
    }, std::chrono::seconds(60), std::chrono::milliseconds(1));
    return got;
}

}  // namespace testsupport
