// The serial input device: one CSerialFile, created when the device is
// opened with a settings string such as "COM3:9600,n,8,1" and deleted
// (closing the port) when the device is closed. Open exactly when m_pPort is
// set and m_bOpen is TRUE.
#pragma once

#include "input/comm.hpp"
#include "input/serial_file.hpp"

#include <memory>

class CComSerial : public CComm {
public:
    BOOL OpenDevice(const std::string& name) override;
    void Close() override;
    BOOL IsDataAvailable() override;
    // One byte of the port's input queue; 0 when the queue turned out empty.
    char ReadByte() override;

    std::unique_ptr<CSerialFile> m_pPort;
};
