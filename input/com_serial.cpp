/*
 * Serial device over one CSerialFile: OpenDevice creates the port and opens it with the settings
 * string, Close deletes it, and every read gives 0 or FALSE while no port exists.
 */
#include "input/com_serial.hpp"

#include <algorithm>
#include <limits>

BOOL CComSerial::OpenDevice(const std::string& name)
{
    m_pPort = std::make_unique<CSerialFile>();
    return m_pPort->Open(name.c_str(), 0, nullptr);
}

void CComSerial::Close()
{
    m_bOpen = FALSE;
    m_pPort.reset();
}

BOOL CComSerial::IsDataAvailable()
{
    return m_pPort ? m_pPort->IsInputWaiting() : FALSE;
}

char CComSerial::ReadByte()
{
    char byte = 0;
    if (m_pPort)
        m_pPort->Read(&byte, 1);
    return byte;
}

std::size_t CComSerial::ReadBytes(char* out, std::size_t max)
{
    if (!m_pPort || max == 0 || !m_pPort->IsInputWaiting())
        return 0;
    // Read takes a 32-bit count, so a larger max is capped at its limit.
    const std::size_t count = std::min<std::size_t>(max, std::numeric_limits<std::uint32_t>::max());
    return m_pPort->Read(out, static_cast<std::uint32_t>(count));
}
