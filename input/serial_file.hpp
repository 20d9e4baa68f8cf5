// A serial port presented as a file. Open takes a settings string such as
// "COM3:9600,n,8,1": the port is opened for exclusive use, queued bytes are
// discarded, the four settings are written over the port's current line
// settings, and DTR is raised. The port's queue counts and line errors are
// read on every check; a port that vanished is marked lost (m_hComm invalid
// while m_bPortOpen stays TRUE) and then reports nothing until it is closed.
//
// States: Closed (m_bPortOpen FALSE, m_hComm invalid); Half-open (the port was
// opened but its settings could not be read or written: m_bPortOpen FALSE,
// the descriptor still held until the next open or destruction); Open; Lost.
//
// A handle adopted with AttachHandle stands for a port opened elsewhere. Where
// the other system waits for overlapped transfers, such a port waits for the
// descriptor with poll, 1 ms at a time, at most kTransferWaits times.
#pragma once

#include "input/dummy_file.hpp"

#include <cstdint>
#include <string>

class CSerialFile : public CDummyFile {
public:
    enum FlowControl : std::uint32_t {
        flowXonXoff = 1,   // XON/XOFF characters in both directions
        flowHardware = 2,  // output waits for CTS and DSR
    };

    // Callers named in the diagnostic text of CheckCommErrors.
    enum CheckTag : int {
        tagInputWaiting = 1,
        tagRead,
        tagWrite,
        tagClose,
        tagInQueueCount,
        tagOutQueueCount,
    };

    static constexpr int kTransferWaits = 5000;
    static constexpr std::uint32_t kInQueue = 0x8000;
    static constexpr std::uint32_t kAttachedInQueue = 4096;
    static constexpr std::uint32_t kOutQueue = 1024;

    CSerialFile() = default;
    ~CSerialFile() override;

    // Storing writes m_bPortOpen and m_strSettings; loading reads them back
    // and reopens the port when the stored flag was 1.
    void Serialize(platform::Archive& archive) override;
    // `name` is a settings string; a null name records error 87. The flags and
    // the error object are not used; nothing is thrown.
    BOOL Open(const char* name, std::uint32_t openFlags, platform::FileError* error = nullptr) override;
    // The bytes the port already holds, at most `count`; 0 when closed or lost.
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    // Writes the bytes; on a port opened here a failure throws
    // platform::FileError, on an attached port it is logged.
    void Write(const void* buffer, std::uint32_t count) override;
    // Drops DTR, discards queued bytes and releases the port.
    void Close() override;

    // Reads and clears the line errors and refreshes the queue counts; TRUE
    // when the port reports no error. A framing error discards queued input;
    // an input overflow records error 1; a vanished port is marked lost.
    virtual BOOL CheckCommErrors(int tag);
    // Adopts a port opened elsewhere, without changing its line settings.
    virtual BOOL AttachHandle(platform::serial::Handle handle);
    // Opens and configures the port named in m_strSettings.
    virtual BOOL OpenPort();
    virtual std::uint32_t GetFlowControl();
    virtual std::uint32_t GetInQueueCount();
    virtual std::uint32_t GetOutQueueCount();
    // Whether the driver's input queue holds a byte.
    virtual BOOL IsInputWaiting();
    virtual void SetFlowControl(std::uint32_t flags);
    virtual void SendString(const std::string& text);

    BOOL m_bPortOpen = FALSE;
    std::uint32_t m_dwCommErrors = 0;
    platform::COMSTAT m_comStat{};
    BOOL m_bAttached = FALSE;
    std::string m_strSettings;
    platform::serial::Handle m_hComm = platform::serial::kInvalidHandle;

private:
    // Releases the descriptor that a half-open port still holds, so that
    // opening again neither leaks it nor finds the port locked by itself.
    void ReleaseHalfOpen();
    void RecordLastError();
};
