#include "input/com_serial.hpp"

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
