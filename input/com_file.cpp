#include "input/com_file.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/time_of_day.hpp"

CComFile::CComFile() : CComFile(platform::MillisecondsSinceMidnight)
{
}

CComFile::CComFile(TimeOfDay timeOfDay) : m_fnTimeOfDay(std::move(timeOfDay))
{
}

BOOL CComFile::OpenDevice(const std::string& name)
{
    m_strFileName = name;
    // Reset before opening, so the file is read from its beginning even when
    // this object followed another file before.
    m_nPos = 0;
    m_nCount = 0;
    m_nFilePos = 0;
    Reopen();
    return TRUE;
}

void CComFile::Close()
{
    m_bOpen = FALSE;
    m_pFile.reset();
}

BOOL CComFile::IsDataAvailable()
{
    if (!m_bOpen)
        return FALSE;
    if (m_nPos < m_nCount)
        return TRUE;
    const std::optional<std::size_t> got = ReadFile(m_buffer.data(), m_buffer.size());
    if (!got)
        return FALSE;
    m_nCount = static_cast<std::int32_t>(*got);
    m_nPos = 0;
    // The file may have shrunk between sizing and reading: nothing read
    // means nothing to deliver.
    return m_nCount > 0 ? TRUE : FALSE;
}

std::size_t CComFile::ReadBytes(char* out, std::size_t max)
{
    if (!m_bOpen || max == 0)
        return 0;
    if (m_nPos < m_nCount) {
        const std::size_t n = std::min(max, static_cast<std::size_t>(m_nCount - m_nPos));
        std::memcpy(out, m_buffer.data() + m_nPos, n);
        m_nPos += static_cast<std::int32_t>(n);
        return n;
    }
    return ReadFile(out, max).value_or(0);
}

std::optional<std::size_t> CComFile::ReadFile(char* out, std::size_t max)
{
    if (!m_pFile) {
        Reopen();
        if (!m_pFile)
            return std::nullopt;
    }
    try {
        // The file's position is always m_nFilePos (a reopened file is placed
        // there, and a read moves both by what it read), so only the length
        // is asked for. One byte past the position is enough: a file that
        // stops growing must not keep its last byte back.
        if (m_pFile->length() <= m_nFilePos)
            return std::nullopt;
        const std::size_t got = m_pFile->read(out, max);
        m_nFilePos += static_cast<std::int64_t>(got);
        return got;
    } catch (const platform::FileError&) {
        m_pFile.reset();
        return std::nullopt;
    }
}

char CComFile::ReadByte()
{
    if (m_nPos >= m_nCount)
        return 0;
    return m_buffer[m_nPos++];
}

void CComFile::Reopen()
{
    const std::int32_t now = m_fnTimeOfDay();
    if (!ReopenGatePassed(now))
        return;
    m_nLastOpenTime = now;

    m_pFile.reset();
    auto file = std::make_unique<platform::ReadOnlyFile>();
    if (!file->open(m_strFileName))
        return;
    try {
        file->seek(m_nFilePos);
    } catch (const platform::FileError&) {
        return;
    }
    m_pFile = std::move(file);
}

bool CComFile::ReopenGatePassed(std::int32_t now) const
{
    // A time of day before the last attempt means midnight has passed (or the
    // clock was set back): the gate is open rather than shut for a day.
    if (now < m_nLastOpenTime)
        return true;
    return now - m_nLastOpenTime >= reopenSpacing;
}
