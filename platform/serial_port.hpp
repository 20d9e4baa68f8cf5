// Serial ports over termios, shaped like the calls the serial devices were
// written against: open a port by name for exclusive use, read and write its
// line settings as a DCB record, raise and drop DTR, discard queued bytes,
// recommend queue sizes, and read and clear the line-error mask together with
// the queue counts. Every descriptor is non-blocking, so a read never waits.
//
// Each failing call returns false (or kInvalidHandle, or -1) and leaves its
// error code for LastError(), per thread. A port that vanished (the adapter
// unplugged, the other end of a pty pair closed for good) reports
// ERROR_INVALID_HANDLE from every call on its handle.
#pragma once

#include "platform/dcb.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::serial {

using Handle = int;
constexpr Handle kInvalidHandle = -1;

// The error code of the last failing call on this thread.
std::uint32_t LastError();

// The fixed mapping of errno values onto the codes the devices keep: file not
// found 2, access denied 5, sharing violation 32, otherwise the errno itself.
std::uint32_t ErrorCodeFromErrno(int error);

// Opens "COM" + n (optionally behind the device prefix "\\.\") read-write,
// refusing a port that another program holds: TIOCEXCL against plain openers
// and an exclusive flock against programs that lock too. A name that resolves
// to nothing fails with ERROR_FILE_NOT_FOUND, a device that is not a terminal
// with ENOTTY, a held port with ERROR_SHARING_VIOLATION.
Handle Open(const std::string& name);

// Closes any descriptor and forgets what was recorded for it. Never fails for
// kInvalidHandle (returns false without touching anything).
bool Close(Handle port);

// Discards queued output (PURGE_TXABORT, PURGE_TXCLEAR) and input
// (PURGE_RXABORT, PURGE_RXCLEAR).
bool Purge(Handle port, std::uint32_t flags);

// Records the recommended queue sizes; Linux drivers size their own queues.
bool Setup(Handle port, std::uint32_t inQueue, std::uint32_t outQueue);
// The sizes last recommended with Setup (0 and 0 before any).
bool GetQueueSizes(Handle port, std::uint32_t& inQueue, std::uint32_t& outQueue);

// The port's line settings as last written with SetState, except fields the
// driver holds that someone changed since, which are reported as the driver
// has them. A port opened here starts with the driver's line settings
// without software handshake (a terminal's default XON/XOFF would swallow
// bytes 0x11 and 0x13 of a binary feed).
bool GetState(Handle port, DCB& state);
// Puts the port in raw mode with the record's speed, data bits, parity, stop
// bits and handshakes. Fails (EINVAL) for a speed that is not one of the
// standard rates or data bits outside 5 to 8. A pty, which carries whole
// bytes, is left at 8 data bits without parity; the record keeps the asked ones.
bool SetState(Handle port, const DCB& state);

// SETDTR or CLRDTR. Fails on a pty, which has no modem lines.
bool Escape(Handle port, int function);

// Line errors since the last call as CE_ bits (from the driver's error
// counters where it keeps them, none otherwise) and the bytes waiting in the
// input and output queues.
bool ClearError(Handle port, std::uint32_t& errors, COMSTAT& status);

// Reads what is there without waiting: the count, 0 when nothing is queued
// or the line has hung up, -1 on an error.
ssize_t Read(Handle port, void* buffer, std::size_t count);
// Writes what the output queue takes without waiting: the count (0 when the
// queue is full), -1 on an error.
ssize_t Write(Handle port, const void* buffer, std::size_t count);

// Waits at most `milliseconds` for the port to become readable or writable.
bool WaitReadable(Handle port, int milliseconds);
bool WaitWritable(Handle port, int milliseconds);

}  // namespace platform::serial
