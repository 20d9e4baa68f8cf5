#include "input/com_serial.hpp"

CComSerial::~CComSerial()
{
    m_bOpen = FALSE;
    delete m_pPort;
    m_pPort = nullptr;
}

BOOL CComSerial::OpenDevice(const std::string& name)
{
    delete m_pPort;
    m_pPort = new CSerialFile;
    return m_pPort->Open(name.c_str(), 0, nullptr);
}

void CComSerial::Close()
{
    m_bOpen = FALSE;
    delete m_pPort;
    m_pPort = nullptr;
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
