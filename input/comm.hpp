// The input device interface. The window opens one device with a single name
// string, then on every timer tick takes what the device holds: in blocks
// with ReadBytes, or byte by byte, asking IsDataAvailable and taking exactly
// one byte with ReadByte per TRUE answer. Nothing here blocks; everything
// runs on the window thread.
#pragma once

#include <cstddef>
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
    // Takes up to max bytes into out and returns how many; 0 when nothing is
    // available. Here byte by byte; the devices read whole blocks.
    virtual std::size_t ReadBytes(char* out, std::size_t max);

    BOOL m_bOpen = FALSE;
};
