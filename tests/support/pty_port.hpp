// A real pty pair standing in for a serial port: the far end (master) stays
// with the test, the near end is linked as "COM" + n in a ports folder under
// a temporary XDG_RUNTIME_DIR, so the program opens it by name as it would a
// port. XDG_CONFIG_HOME points at an empty folder too, so no port map of the
// user's takes part. Both variables are restored when the object goes.
#pragma once

#include "tests/support/runtime_dir.hpp"

#include <termios.h>

#include <string>

namespace testsupport {

class PtyPort {
public:
    explicit PtyPort(int number = 7);
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // "COM" + n
    const std::string& name() const { return name_; }
    // name() + ":" + settings
    std::string settings(const std::string& line = "9600,n,8,1") const { return name_ + ":" + line; }
    // The pty's own device path (/dev/pts/N).
    const std::string& device() const { return device_; }
    const std::string& portsFolder() const { return folder_; }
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
    ConfigDirOverride config_;
    RuntimeDirOverride runtime_;
    std::string folder_;
    std::string name_;
    std::string device_;
    int far_ = -1;
};

}  // namespace testsupport
