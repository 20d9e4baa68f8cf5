// A byte archive in the form of the toolkit's object archives: 32-bit values
// little-endian, narrow strings with a length prefix of 1, 3 or 7 bytes
// (length < 0xFF in one byte; else 0xFF and a 16-bit length below 0xFFFE;
// else 0xFF, 0xFFFF and a 32-bit length). An archive either stores into its
// buffer or loads from it; loading past the end throws ArchiveError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Archive {
public:
    // An empty archive for storing.
    Archive();
    // An archive that loads from `bytes`.
    explicit Archive(std::string bytes);

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }
    const std::string& bytes() const { return bytes_; }

    void WriteUInt32(std::uint32_t value);
    void WriteString(const std::string& text);
    std::uint32_t ReadUInt32();
    std::string ReadString();

private:
    void WriteLittleEndian(std::uint64_t value, std::size_t size);
    std::uint64_t ReadLittleEndian(std::size_t size);

    bool storing_;
    std::string bytes_;
    std::size_t position_ = 0;  // next byte to load
};

}  // namespace platform
