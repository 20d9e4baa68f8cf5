/*
 * Wraps one read-only descriptor. open sets fd_ after checking the target, and seek, length,
 * position and read each fetch it through checkedDescriptor, so any of them throws FileError with
 * EBADF while nothing is open.
 */
#include "platform/read_only_file.hpp"

#include "platform/retry_on_interrupt.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

// Keeping the raw errno beside the message lets a catcher compare error against errno values.
FileError::FileError(const std::string& operation, int error)
    : std::runtime_error(operation + ": " + std::strerror(error)), error(error)
{
}

ReadOnlyFile::~ReadOnlyFile()
{
    close();
}

bool ReadOnlyFile::open(const std::string& path)
{
    close();
    // O_NONBLOCK only matters for a named pipe, whose open would otherwise
    // wait for a writer; regular files ignore it.
    int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd == -1)
        return false;
    struct stat status {};
    // A folder can be opened read-only, so fstat is needed to reject it; the descriptor is closed
    // here because fd_ is not yet set.
    if (::fstat(fd, &status) == -1 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void ReadOnlyFile::seek(std::int64_t offset)
{
    if (::lseek(checkedDescriptor("seek"), offset, SEEK_SET) == -1)
        throw FileError("seek", errno);
}

std::int64_t ReadOnlyFile::length() const
{
    struct stat status {};
    if (::fstat(checkedDescriptor("length"), &status) == -1)
        throw FileError("length", errno);
    return status.st_size;
}

std::int64_t ReadOnlyFile::position() const
{
    off_t position = ::lseek(checkedDescriptor("position"), 0, SEEK_CUR);
    if (position == -1)
        throw FileError("position", errno);
    return position;
}

std::size_t ReadOnlyFile::read(void* buffer, std::size_t count)
{
    int fd = checkedDescriptor("read");
    // A signal before any data arrives causes a retry; a partial read is returned as it is, so
    // callers loop for a full count.
    ssize_t got = RetryOnInterrupt([&] { return ::read(fd, buffer, count); });
    if (got == -1)
        throw FileError("read", errno);
    return static_cast<std::size_t>(got);
}

void ReadOnlyFile::close()
{
    if (fd_ != -1) {
        ::close(fd_);
        fd_ = -1;
    }
}

int ReadOnlyFile::checkedDescriptor(const char* operation) const
{
    if (fd_ == -1)
        throw FileError(operation, EBADF);
    return fd_;
}

}  // namespace platform
