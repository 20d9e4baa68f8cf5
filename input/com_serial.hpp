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
    // One read of up to max bytes when the input queue holds any, after the
    // same error check as IsDataAvailable (so a vanished port turns Lost
    // and gives nothing from then on); 0 when the queue is empty.
    std::size_t ReadBytes(char* out, std::size_t max) override;

    std::unique_ptr<CSerialFile> m_pPort;
};
