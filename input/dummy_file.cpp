/*
 * Base class for a file over one device descriptor held in m_hFile. Read passes one device read
 * through and turns a negative result into platform::FileError carrying errno. Write loops until
 * every byte is out. Position, length, Serialize and Flush are fixed stubs. Derived classes fill
 * m_hFile and m_dwLastError themselves, and Close marks the handle invalid so a second Close, an
 * Abort or the destructor does nothing.
 */
#include "input/dummy_file.hpp"

#include <cerrno>

CDummyFile::~CDummyFile()
{
    if (m_hFile != platform::serial::kInvalidHandle)
        CDummyFile::Close();
}

void CDummyFile::Serialize(platform::Archive&)
{
}

std::uint64_t CDummyFile::GetPosition() const
{
    return 0;
}

std::uint64_t CDummyFile::GetLength() const
{
    return 0;
}

BOOL CDummyFile::Open(const char*, std::uint32_t, platform::FileError*)
{
    // Every name fails here, and only m_dwLastError is set; m_hFile is left as it was.
    m_dwLastError = platform::ERROR_INVALID_FUNCTION;
    return FALSE;
}

std::uint32_t CDummyFile::Read(void* buffer, std::uint32_t count)
{
    const ssize_t got = platform::serial::Read(m_hFile, buffer, count);
    if (got < 0)
        throw platform::FileError("read", errno);
    return static_cast<std::uint32_t>(got);
}

void CDummyFile::Write(const void* buffer, std::uint32_t count)
{
    const char* next = static_cast<const char*>(buffer);
    std::uint32_t left = count;
    int waits = 0;
    while (left > 0) {
        const ssize_t put = platform::serial::Write(m_hFile, next, left);
        if (put < 0)
            throw platform::FileError("write", errno);
        if (put == 0) {
            // A zero-byte write counts one wait. Partial writes move the pointer on but do not
            // reset the count, so the 5001st zero-byte result of one call throws ETIMEDOUT after
            // 5000 waits of 1 ms.
            if (++waits > kWriteWaits)
                throw platform::FileError("write", ETIMEDOUT);
            platform::serial::WaitWritable(m_hFile, 1);
            continue;
        }
        next += put;
        left -= static_cast<std::uint32_t>(put);
    }
}

void CDummyFile::Abort()
{
    Close();
}

void CDummyFile::Flush()
{
}

void CDummyFile::Close()
{
    if (m_hFile == platform::serial::kInvalidHandle)
        return;
    platform::serial::Close(m_hFile);
    m_hFile = platform::serial::kInvalidHandle;
}

std::uint32_t CDummyFile::GetLastErrorCode() const
{
    return m_dwLastError;
}

void CDummyFile::WriteBytes(const std::vector<unsigned char>& bytes)
{
    try {
        CDummyFile::Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } catch (const platform::FileError&) {
    }
}

void CDummyFile::WriteString(const std::string& text)
{
    try {
        CDummyFile::Write(text.data(), static_cast<std::uint32_t>(text.size()));
    } catch (const platform::FileError&) {
    }
}
