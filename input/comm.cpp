#include "input/comm.hpp"

#include <utility>

CComm::~CComm() = default;

BOOL CComm::Open(std::string name)
{
    if (m_bOpen)
        Close();
    if (OpenDevice(name))
        m_bOpen = TRUE;
    else
        Close();
    return m_bOpen;
}

BOOL CComm::OpenDevice(const std::string&)
{
    return FALSE;
}

void CComm::Close()
{
}

BOOL CComm::IsDataAvailable()
{
    return FALSE;
}

char CComm::ReadByte()
{
    return 0;
}
