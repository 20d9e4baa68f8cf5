/*
 * Base device: Open drives the overridable OpenDevice and Close, and the defaults open nothing and
 * deliver nothing.
 */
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

std::size_t CComm::ReadBytes(char* out, std::size_t max)
{
    std::size_t taken = 0;
    // Each byte is taken only after a TRUE answer, which keeps ReadByte's precondition.
    while (taken < max && IsDataAvailable())
        out[taken++] = ReadByte();
    return taken;
}
