/*
 * Links "COM" plus the number to the pty's path in the runtime folder's veltrop/ports.
 */
#include "tests/support/pty_port.hpp"

#include <filesystem>

namespace testsupport {

PtyPort::PtyPort(int number) : name_("COM" + std::to_string(number))
{
    folder_ = runtime_.path() + "/veltrop/ports";
    std::filesystem::create_directories(folder_);
    std::filesystem::create_symlink(device(), folder_ + "/" + name_);
}

}  // namespace testsupport
