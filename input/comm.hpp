// The input device interface. The window opens one device with a single name
// string, then on every timer tick asks IsDataAvailable and takes exactly one
// byte with ReadByte per TRUE answer. Nothing here blocks; everything runs on
// the window thread.
#pragma once

#include <cstdint>
#include <string>

using BOOL = std::int32_t;
// GLib defines these as macros with the same values; either may come first.
#ifndef FALSE
constexpr BOOL FALSE = 0;
#endif
#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif

class CComm {
public:
    virtual ~CComm();

    // The only way the window opens a device: closes it first if it is open,
    // then opens it by name; a device that fails to open is closed again so it
    // releases what it acquired. Returns m_bOpen.
    BOOL Open(std::string name);

    virtual BOOL OpenDevice(const std::string& name);
    virtual void Close();
    virtual BOOL IsDataAvailable();
    // Only called right after IsDataAvailable returned TRUE.
    virtual char ReadByte();

    BOOL m_bOpen = FALSE;
};
