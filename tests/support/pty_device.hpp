// A real pty pair standing in for a serial device, such as a USB adapter:
// the far end (master) stays with the test, the near end is there to be
// opened by its path (/dev/pts/N) or through links to it. Closing the far end
// unplugs the device: the near end hangs up, and the path goes once nobody
// holds the near end open.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

namespace testsupport {

class PtyDevice {
public:
    PtyDevice();
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // The pty's own device path (/dev/pts/N).
    const std::string& device() const { return device_; }
    // The far end; -1 after closeFar().
    int far() const { return far_; }
    // The near end's line settings, which on Linux the far end reports.
    termios farView() const;

    // Writes all bytes into the far end (blocking).
    void send(const std::string& bytes) const;
    // Reads what the far end holds, waiting up to a generous bound for `count` bytes.
    std::string receive(std::size_t count) const;
    // Closes the far end for good: the near end hangs up.
    void closeFar();

private:
    std::string device_;
    int far_ = -1;
};

}  // namespace testsupport
