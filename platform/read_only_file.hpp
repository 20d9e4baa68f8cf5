// A file opened for reading only, shared with everyone: on POSIX a reader
// never stops another program from appending to the file or reading it.
// Opening reports failure as false; every later operation reports a failure
// by throwing FileError. The descriptor is closed when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class FileError : public std::runtime_error {
public:
    FileError(const std::string& operation, int error);
    int error;  // the errno of the failed call
};

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens the path (closing any file opened before). False, with nothing
    // open, for a missing or unreadable path or a folder. Never waits, even
    // for a named pipe without a writer.
    bool open(const std::string& path);
    // Moves to the offset counted from the beginning of the file.
    void seek(std::int64_t offset);
    // The file's current length.
    std::int64_t length() const;
    // The current read position (it may lie beyond the end of a file that
    // shrank).
    std::int64_t position() const;
    // Reads up to count bytes at the current position and moves past them;
    // returns how many were read, 0 at the end of the file.
    std::size_t read(void* buffer, std::size_t count);

private:
    void close();
    int checkedDescriptor(const char* operation) const;

    int fd_ = -1;
};

}  // namespace platform
