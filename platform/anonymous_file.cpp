/*
 * Wraps one descriptor of a file that exists only while open. create makes the file, and writeAt,
 * readAt and truncate work on it by offset without moving a file position. close or the destructor
 * gives it back. Every offset call retries on EINTR and turns a failure into FileError.
 */
#include "platform/anonymous_file.hpp"

#include "platform/retry_on_interrupt.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

AnonymousFile::~AnonymousFile()
{
    close();
}

bool AnonymousFile::create(const std::string& folder, Method method)
{
    // Dropping the old file first means a failed create leaves nothing open, so isOpen reflects
    // the outcome.
    close();
    if (method == Method::unnamed) {
        fd_ = RetryOnInterrupt([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
        if (fd_ != -1)
            return true;
        // Older kernels report a missing O_TMPFILE as EISDIR, file systems
        // without it as EOPNOTSUPP; anything else is a real failure.
        if (errno != EOPNOTSUPP && errno != EISDIR)
            return false;
    }
    // Reached for unlinkedName, or when O_TMPFILE is unsupported. mkostemp replaces the six X's in
    // place, so the name needs a writable NUL-terminated buffer.
    std::string path = folder + "/stream-XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ == -1)
        return false;
    if (::unlink(name.data()) == -1) {
        // close can change errno, so the unlink error is saved and put back for the caller.
        const int error = errno;
        close();
        errno = error;
        return false;
    }
    return true;
}

void AnonymousFile::close()
{
    if (fd_ != -1)
        ::close(fd_);
    fd_ = -1;
}

void AnonymousFile::writeAt(const char* data, std::size_t size, std::uint64_t offset)
{
    // pwrite may write fewer bytes than asked; each pass advances pointer, count and offset by
    // what was written.
    while (size > 0) {
        const ssize_t written =
            RetryOnInterrupt([&] { return ::pwrite(fd_, data, size, static_cast<off_t>(offset)); });
        if (written == -1)
            throw FileError("write", errno);
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void AnonymousFile::readAt(char* out, std::size_t size, std::uint64_t offset) const
{
    while (size > 0) {
        const ssize_t got = RetryOnInterrupt([&] { return ::pread(fd_, out, size, static_cast<off_t>(offset)); });
        if (got == -1)
            throw FileError("read", errno);
        // Zero bytes means the file ends before offset + size; it is reported as EIO rather than
        // looping forever.
        if (got == 0)
            throw FileError("read", EIO);
        out += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
}

void AnonymousFile::truncate(std::uint64_t length)
{
    if (RetryOnInterrupt([&] { return ::ftruncate(fd_, static_cast<off_t>(length)); }) == -1)
        throw FileError("truncate", errno);
}

}  // namespace platform
