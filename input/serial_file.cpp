/*
 * Serial port behaviour for CSerialFile, built on platform::serial calls. OpenPort and
 * AttachHandle put the same descriptor in m_hComm and m_hFile, and Close releases it once. Reads,
 * writes, queue counts and Close first run CheckCommErrors, which refreshes m_dwCommErrors and
 * m_comStat and may mark the port lost. Attached ports do their own polled transfers, while ports
 * opened here hand them to CDummyFile.
 */
#include "input/serial_file.hpp"

#include "input/device_control_block.hpp"
#include "platform/log.hpp"

#include <cstdio>

namespace serial = platform::serial;

namespace {

// This aborts pending transfers and empties both driver queues on open, attach and close, so no
// stale bytes carry over.
constexpr std::uint32_t kPurgeAll = platform::PURGE_TXABORT | platform::PURGE_RXABORT
    | platform::PURGE_TXCLEAR | platform::PURGE_RXCLEAR;

struct ErrorText {
    std::uint32_t bit;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {platform::CE_BREAK, "\r\nThe hardware detected a break condition. (CE_BREAK);"},
    {platform::CE_FRAME, "\r\nThe hardware detected a framing error. (CE_FRAME);"},
    {platform::CE_IOE, "\r\nAn I/O error occurred during communications with the device. (CE_IOE);"},
    {platform::CE_MODE, "\r\nThe requested mode is not supported or the hCommDev parameter is invalid. (CE_MODE);"},
    {platform::CE_OVERRUN, "\r\nA character-buffer overrun has occurred. The next character is lost. (CE_OVERRUN);"},
    {platform::CE_RXOVER, "\r\nAn input buffer overflow has occurred. There is either no room in the input buffer, or a character was received after the end-of-file (EOF) character. (CE_RXOVER);"},
    {platform::CE_RXPARITY, "\r\n.The hardware detected a parity error. (CE_RXPARITY);"},
    {platform::CE_TXFULL, "\r\nThe application tried to transmit a character, but the output buffer was full. (CE_TXFULL);"},
    {platform::CE_DNS, "\r\nThe parallel device is not selected. (CE_DNS);"},
    {platform::CE_PTO, "\r\nA time-out occurred on the parallel device. (CE_PTO);"},
    {platform::CE_OOP, "\r\nThe parallel device signaled that it is out of paper. (CE_OOP);"},
};

// Example: CE_FRAME and CE_OVERRUN set, tag 2 and 5 bytes queued give "Serial error:[", the
// framing text, then the overrun text (table order), then "](2 (5 in input_queue))". With no bit
// set only the brackets and caller remain.
std::string CommErrorText(std::uint32_t errors, int tag, std::uint32_t inQueue)
{
    std::string text = "Serial error:[";
    for (const ErrorText& entry : kErrorTexts) {
        if (errors & entry.bit)
            text += entry.text;
    }
    char caller[64];
    std::snprintf(caller, sizeof caller, "%d (%d in input_queue)", tag, static_cast<int>(inQueue));
    return text + "](" + caller + ")";
}

}  // namespace

CSerialFile::~CSerialFile()
{
    Close();
}

void CSerialFile::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        archive.WriteUInt32(static_cast<std::uint32_t>(m_bPortOpen));
        archive.WriteString(m_strSettings);
        return;
    }
    // m_strSettings is read before OpenPort splits it, and only a stored value of exactly 1
    // reopens.
    m_bPortOpen = static_cast<BOOL>(archive.ReadUInt32());
    m_strSettings = archive.ReadString();
    if (m_bPortOpen == 1)
        OpenPort();
}

BOOL CSerialFile::Open(const char* name, std::uint32_t, platform::FileError*)
{
    if (!name) {
        m_dwLastError = platform::ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    m_strSettings = name;
    return OpenPort();
}

BOOL CSerialFile::OpenPort()
{
    // Close handles only an open port and ReleaseHalfOpen only a half-open one, so calling both
    // leaves no descriptor held.
    if (m_bPortOpen)
        Close();
    ReleaseHalfOpen();
    const CSerialSettings settings = CSerialSettings::Split(m_strSettings);
    const serial::Handle port = serial::Open("\\\\.\\" + settings.m_strPort);
    if (port == serial::kInvalidHandle) {
        RecordLastError();
        return FALSE;
    }
    m_hComm = port;
    serial::Purge(m_hComm, kPurgeAll);
    m_hFile = m_hComm;

    CDeviceControlBlock state;
    if (!serial::GetState(m_hComm, state)) {
        RecordLastError();
        // m_bPortOpen is still FALSE, so this Close returns at once and the descriptor stays held.
        // That is the half-open state, which ends at the next open or at destruction.
        Close();
        return FALSE;
    }
    state.ApplySettings(settings);
    if (!serial::SetState(m_hComm, state)) {
        RecordLastError();
        Close();
        return FALSE;
    }
    serial::Setup(m_hComm, kInQueue, kOutQueue);
    serial::Escape(m_hComm, platform::SETDTR);
    m_bPortOpen = TRUE;
    return TRUE;
}

void CSerialFile::Close()
{
    if (!m_bPortOpen)
        return;
    if (m_hComm == serial::kInvalidHandle) {
        // A lost port: no calls on the line, but the descriptor (and its
        // lock) is still released.
        CDummyFile::Close();
        m_bPortOpen = FALSE;
        return;
    }
    // Errors are read before DTR drops, so the session's last line errors are logged under
    // tagClose.
    CheckCommErrors(tagClose);
    serial::Escape(m_hComm, platform::CLRDTR);
    serial::Purge(m_hComm, kPurgeAll);
    // For an attached port m_hFile is cleared first, so serial::Close releases the descriptor and
    // the CDummyFile::Close below is skipped. Either way it is closed once.
    if (m_bAttached) {
        m_hFile = serial::kInvalidHandle;
        serial::Close(m_hComm);
    }
    if (m_hFile != serial::kInvalidHandle)
        CDummyFile::Close();
    m_hComm = serial::kInvalidHandle;
    m_bPortOpen = FALSE;
}

BOOL CSerialFile::CheckCommErrors(int tag)
{
    if (m_hComm == serial::kInvalidHandle)
        return FALSE;
    if (!serial::ClearError(m_hComm, m_dwCommErrors, m_comStat)) {
        // Counts from before the failure must not announce bytes that will
        // never be read.
        m_comStat = platform::COMSTAT{};
        RecordLastError();
        // Only an invalid-handle failure marks the port lost; other failures leave m_hComm for the
        // next check.
        if (m_dwLastError == platform::ERROR_INVALID_HANDLE)
            m_hComm = serial::kInvalidHandle;
        return FALSE;
    }
    if (m_dwCommErrors == 0)
        return TRUE;
    Log(CommErrorText(m_dwCommErrors, tag, m_comStat.cbInQue));
    if (m_dwCommErrors & platform::CE_FRAME) {
        serial::Purge(m_hComm, platform::PURGE_RXCLEAR);
        // The count was taken before the purge: the bytes it announces are gone.
        m_comStat.cbInQue = 0;
    }
    if (m_dwCommErrors & platform::CE_RXOVER)
        m_dwLastError = platform::ERROR_INVALID_FUNCTION;
    return FALSE;
}

BOOL CSerialFile::AttachHandle(serial::Handle handle)
{
    if (m_bPortOpen)
        Close();
    ReleaseHalfOpen();
    // As in OpenPort, one descriptor serves as m_hComm and m_hFile. Here only the queue sizes
    // (4096 in, 1024 out) and DTR are set.
    m_hComm = handle;
    m_hFile = handle;
    serial::Purge(m_hComm, kPurgeAll);
    serial::Setup(m_hComm, kAttachedInQueue, kOutQueue);
    serial::Escape(m_hComm, platform::SETDTR);
    m_bPortOpen = TRUE;
    m_bAttached = TRUE;
    return TRUE;
}

std::uint32_t CSerialFile::GetFlowControl()
{
    if (m_hComm == serial::kInvalidHandle)
        return 0;
    CDeviceControlBlock state;
    if (!serial::GetState(m_hComm, state)) {
        RecordLastError();
        return 0;
    }
    std::uint32_t flags = 0;
    // Hardware flow is reported only when both CTS and DSR output flow are on, and XON/XOFF only
    // when both directions are. A mixed state reads as 0 for that flag.
    if (state.fOutxCtsFlow && state.fOutxDsrFlow)
        flags |= flowHardware;
    if (state.fOutX && state.fInX)
        flags |= flowXonXoff;
    return flags;
}

void CSerialFile::SetFlowControl(std::uint32_t flags)
{
    if (m_hComm == serial::kInvalidHandle)
        return;
    CDeviceControlBlock state;
    if (!serial::GetState(m_hComm, state)) {
        RecordLastError();
        return;
    }
    // Example: flags 2 turns CTS and DSR output flow on and XON/XOFF off, zeroing its characters
    // and limits. Flags 3 turns both on.
    const bool hardware = (flags & flowHardware) != 0;
    state.fOutxCtsFlow = hardware;
    state.fOutxDsrFlow = hardware;
    const bool software = (flags & flowXonXoff) != 0;
    state.fOutX = software;
    state.fInX = software;
    state.XonChar = software ? 0x11 : 0;
    state.XoffChar = software ? 0x13 : 0;
    state.XonLim = software ? 100 : 0;
    state.XoffLim = software ? 100 : 0;
    if (!serial::SetState(m_hComm, state))
        RecordLastError();
}

std::uint32_t CSerialFile::GetInQueueCount()
{
    if (m_hComm == serial::kInvalidHandle)
        return 0;
    // A failed check zeroes m_comStat, and a framing error zeroes cbInQue, so the count is what
    // survived the check.
    CheckCommErrors(tagInQueueCount);
    return m_comStat.cbInQue;
}

std::uint32_t CSerialFile::GetOutQueueCount()
{
    if (m_hComm == serial::kInvalidHandle)
        return 0;
    CheckCommErrors(tagOutQueueCount);
    return m_comStat.cbOutQue;
}

BOOL CSerialFile::IsInputWaiting()
{
    if (!m_bPortOpen || m_hComm == serial::kInvalidHandle)
        return FALSE;
    CheckCommErrors(tagInputWaiting);
    return m_comStat.cbInQue != 0;
}

std::uint32_t CSerialFile::Read(void* buffer, std::uint32_t count)
{
    if (!m_bPortOpen || !buffer || m_hComm == serial::kInvalidHandle)
        return 0;
    // The check can mark the port lost, so m_hComm is tested again before reading.
    CheckCommErrors(tagRead);
    if (m_hComm == serial::kInvalidHandle)
        return 0;
    if (!m_bAttached) {
        try {
            // A FileError thrown by the base read is returned as 0, the same result as no data.
            return CDummyFile::Read(buffer, count);
        } catch (const platform::FileError&) {
            return 0;
        }
    }
    // Attached ports poll. The loop returns on data, on a negative result (as 0), for count 0, or
    // once waits reaches kTransferWaits, so there are at most 5000 waits of 1 ms.
    for (int waits = 0;; ++waits) {
        const ssize_t got = serial::Read(m_hComm, buffer, count);
        if (got != 0 || count == 0 || waits == kTransferWaits)
            return got > 0 ? static_cast<std::uint32_t>(got) : 0;
        serial::WaitReadable(m_hComm, 1);
    }
}

void CSerialFile::Write(const void* buffer, std::uint32_t count)
{
    if (!m_bPortOpen || !buffer || m_hComm == serial::kInvalidHandle)
        return;
    CheckCommErrors(tagWrite);
    if (!m_bAttached) {
        CDummyFile::Write(buffer, count);
        return;
    }
    const char* next = static_cast<const char*>(buffer);
    std::uint32_t left = count;
    int waits = 0;
    while (left > 0) {
        const ssize_t put = serial::Write(m_hComm, next, left);
        // The port is closed, so m_bPortOpen becomes FALSE and later writes return at once.
        if (put < 0) {
            Log("Output error:" + std::to_string(serial::LastError()) + "\n");
            Close();
            return;
        }
        if (put == 0) {
            // The unwritten rest is dropped and the port stays open.
            if (++waits > kTransferWaits) {
                Log("Output error timeout.\n");
                return;
            }
            serial::WaitWritable(m_hComm, 1);
            continue;
        }
        next += put;
        left -= static_cast<std::uint32_t>(put);
    }
}

void CSerialFile::SendString(const std::string& text)
{
    if (!m_bPortOpen || m_hComm == serial::kInvalidHandle)
        return;
    Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

void CSerialFile::ReleaseHalfOpen()
{
    if (m_bPortOpen || m_hFile == serial::kInvalidHandle)
        return;
    CDummyFile::Close();
    m_hComm = serial::kInvalidHandle;
}

void CSerialFile::RecordLastError()
{
    m_dwLastError = serial::LastError();
}
