// A pty device (pty_device.hpp) standing in for a serial port: its near end
// is linked as "COM" + n in a ports folder under a temporary XDG_RUNTIME_DIR,
// so the program opens it by name as it would a port. XDG_CONFIG_HOME points
// at an empty folder too, so no port map of the user's takes part. Both
// variables are restored when the object goes.
#pragma once

#include "tests/support/pty_device.hpp"
#include "tests/support/runtime_dir.hpp"

#include <string>

namespace testsupport {

class PtyPort : public PtyDevice {
public:
    explicit PtyPort(int number = 7);

    // "COM" + n
    const std::string& name() const { return name_; }
    // name() + ":" + settings
    std::string settings(const std::string& line = "9600,n,8,1") const { return name_ + ":" + line; }
    const std::string& portsFolder() const { return folder_; }

private:
    ConfigDirOverride config_;
    RuntimeDirOverride runtime_;
    std::string folder_;
    std::string name_;
};

}  // namespace testsupport
