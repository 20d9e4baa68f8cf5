// A file class for devices rather than disk files: it holds one descriptor in
// m_hFile, reads and writes it like a file, reports position and length 0,
// has nothing to flush, and keeps the last error code of its device calls.
// Failed reads and writes throw platform::FileError, as a file would.
#pragma once

#include "input/comm.hpp"
#include "platform/archive.hpp"
#include "platform/read_only_file.hpp"
#include "platform/serial_port.hpp"

#include <cstdint>
#include <string>
#include <vector>

class CDummyFile {
public:
    CDummyFile() = default;
    CDummyFile(const CDummyFile&) = delete;
    CDummyFile& operator=(const CDummyFile&) = delete;
    // Closes m_hFile if it still holds a descriptor.
    virtual ~CDummyFile();

    virtual void Serialize(platform::Archive& archive);
    virtual std::uint64_t GetPosition() const;
    virtual std::uint64_t GetLength() const;
    // A dummy file has no name of its own to open: records
    // ERROR_INVALID_FUNCTION and returns FALSE. Device classes override it.
    virtual BOOL Open(const char* name, std::uint32_t openFlags, platform::FileError* error = nullptr);
    // Reads what the device holds without waiting; 0 when nothing is there.
    virtual std::uint32_t Read(void* buffer, std::uint32_t count);
    // Writes every byte, waiting 1 ms at a time while the device's output
    // queue is full, at most kWriteWaits times before giving up.
    virtual void Write(const void* buffer, std::uint32_t count);
    // Calls Close through the virtual table, so a device's own close runs.
    virtual void Abort();
    virtual void Flush();
    // Closes m_hFile if it holds a descriptor; harmless when it does not.
    virtual void Close();

    std::uint32_t GetLastErrorCode() const;
    // Write the bytes or characters (without terminator) with this class's
    // own Write, whatever a derived class made of it; a failure is swallowed.
    void WriteBytes(const std::vector<unsigned char>& bytes);
    void WriteString(const std::string& text);

    static constexpr int kWriteWaits = 5000;

    platform::serial::Handle m_hFile = platform::serial::kInvalidHandle;
    std::uint32_t m_dwLastError = 0;
};
