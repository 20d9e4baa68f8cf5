/*
 * Holds the master of an openpty pair: the constructor keeps the master descriptor and the slave's
 * path and closes its own slave descriptor. send loops until every byte is written, retrying on
 * EINTR. receive polls the master without blocking inside WaitUntil, appending what it reads.
 * closeFar sets far_ to -1, so the destructor's close does nothing after it.
 */
#include "tests/support/pty_device.hpp"

#include "tests/support/wait.hpp"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

PtyDevice::PtyDevice()
{
    int near = -1;
    char path[256];
    if (openpty(&far_, &near, path, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    device_ = path;
    // Only the far end stays open here; the program opens the near end by name.
    close(near);
}

PtyDevice::~PtyDevice()
{
    closeFar();
}

termios PtyDevice::farView() const
{
    termios settings{};
    tcgetattr(far_, &settings);
    return settings;
}

void PtyDevice::send(const std::string& bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(far_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR)
            throw std::runtime_error("write to the far end failed");
        if (put > 0)
            done += static_cast<std::size_t>(put);
    }
}

std::string PtyDevice::receive(std::size_t count) const
{
    std::string got;
    WaitUntil([&] {
        pollfd entry{far_, POLLIN, 0};
        if (poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = read(far_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        }
        // If the wait's bound passes first, receive returns fewer than count bytes; one read takes
        // up to 4096, so it can also return more.
        return got.size() >= count;
    });
    return got;
}

void PtyDevice::closeFar()
{
    if (far_ >= 0)
        close(far_);
    far_ = -1;
}

}  // namespace testsupport
