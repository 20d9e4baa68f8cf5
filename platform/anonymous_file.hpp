// A scratch file that no other user can read and that leaves nothing behind:
// it has no name in any folder while it holds data, and the system frees it
// when the descriptor closes, also when the process dies.
//
// How it is made: open(O_TMPFILE) in the folder, mode 0600, never linked.
// Where the file system lacks O_TMPFILE, mkstemp (mode 0600, so no other user
// can open it in the moment its name exists) and unlink at once.
//
// Failures: create() reports false with errno set; reads and writes throw
// FileError with the failing call's errno (ENOSPC for a full disk, EFBIG past
// the process's file size limit, EIO for a short read).
#pragma once

#include "platform/read_only_file.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class AnonymousFile {
public:
    enum class Method {
        unnamed,         // O_TMPFILE, then the unlinked name if that fails
        unlinkedName,    // mkstemp and unlink only
    };

    AnonymousFile() = default;
    ~AnonymousFile();
    AnonymousFile(const AnonymousFile&) = delete;
    AnonymousFile& operator=(const AnonymousFile&) = delete;

    // Makes a new empty file in `folder` (closing any file held before).
    bool create(const std::string& folder, Method method = Method::unnamed);
    bool isOpen() const { return fd_ != -1; }
    // Gives the file back to the system; its space is freed.
    void close();

    // Writes all of [data, data + size) at `offset`.
    void writeAt(const char* data, std::size_t size, std::uint64_t offset);
    // Reads exactly `size` bytes at `offset` into `out`.
    void readAt(char* out, std::size_t size, std::uint64_t offset) const;
    // Cuts the file to `length` bytes.
    void truncate(std::uint64_t length);

    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace platform
