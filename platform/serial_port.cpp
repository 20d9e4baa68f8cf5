#include "platform/serial_port.hpp"

#include "platform/port_names.hpp"
#include "platform/retry_on_interrupt.hpp"
#include "platform/serial_line_errors.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace platform::serial {

namespace {

thread_local std::uint32_t lastError = 0;

// What is kept per open descriptor besides the driver's own state.
struct PortRecord {
    DCB state{};              // last written settings, including fields termios cannot hold
    termios applied{};        // the driver's settings right after `state` was written
    bool haveState = false;
    bool exclusive = false;   // TIOCEXCL was set by Open and is cleared on Close
    std::uint32_t inQueue = 0;
    std::uint32_t outQueue = 0;
    LineCounters counters;
    bool haveCounters = false;
};

std::mutex recordsMutex;  // guards records
std::map<int, PortRecord> records;

// Device numbers of pty near ends (Linux devices.txt).
constexpr unsigned int kUnix98PtySlaveFirst = 136;
constexpr unsigned int kUnix98PtySlaveLast = 143;
constexpr unsigned int kLegacyPtySlave = 3;

struct Speed {
    std::uint32_t rate;
    speed_t constant;
};

constexpr Speed kSpeeds[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
    {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool Fail(std::uint32_t code)
{
    lastError = code;
    return false;
}

bool Vanished(int error)
{
    return error == EIO || error == ENXIO || error == EBADF || error == ENODEV;
}

// An errno from a call on an open handle: a vanished port is an invalid handle.
bool FailOnHandle(int error)
{
    return Fail(Vanished(error) ? ERROR_INVALID_HANDLE : ErrorCodeFromErrno(error));
}

bool ValidHandle(Handle port)
{
    if (port < 0)
        return Fail(ERROR_INVALID_HANDLE);
    if (fcntl(port, F_GETFD) == -1)
        return FailOnHandle(errno);
    return true;
}

PortRecord& RecordOf(Handle port)
{
    return records[port];
}

bool SpeedConstant(std::uint32_t rate, speed_t& constant)
{
    for (const Speed& speed : kSpeeds) {
        if (speed.rate == rate) {
            constant = speed.constant;
            return true;
        }
    }
    return false;
}

bool SpeedRate(speed_t constant, std::uint32_t& rate)
{
    for (const Speed& speed : kSpeeds) {
        if (speed.constant == constant) {
            rate = speed.rate;
            return true;
        }
    }
    return false;
}

DCB DefaultState()
{
    DCB state{};
    state.DCBlength = sizeof(DCB);
    state.fBinary = 1;
    return state;
}

tcflag_t SizeFlag(std::uint8_t byteSize)
{
    switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// Copies into `state` the fields termios holds, all of them without
// `applied`, otherwise only those whose bits differ from `applied`.
void OverlayTermios(const termios& now, const termios* applied, DCB& state)
{
    const auto changed = [&](tcflag_t termios::*flags, tcflag_t bits) {
        return !applied || ((now.*flags ^ applied->*flags) & bits) != 0;
    };
    std::uint32_t rate;
    if ((!applied || cfgetospeed(&now) != cfgetospeed(applied)) && SpeedRate(cfgetospeed(&now), rate))
        state.BaudRate = rate;
    if (changed(&termios::c_cflag, CSIZE)) {
        switch (now.c_cflag & CSIZE) {
        case CS5: state.ByteSize = 5; break;
        case CS6: state.ByteSize = 6; break;
        case CS7: state.ByteSize = 7; break;
        default: state.ByteSize = 8; break;
        }
    }
    if (changed(&termios::c_cflag, PARENB | PARODD | CMSPAR)) {
        if (!(now.c_cflag & PARENB))
            state.Parity = NOPARITY;
        else if (now.c_cflag & CMSPAR)
            state.Parity = (now.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
        else
            state.Parity = (now.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    }
    if (changed(&termios::c_cflag, CSTOPB)) {
        if (!(now.c_cflag & CSTOPB))
            state.StopBits = ONESTOPBIT;
        else if (state.StopBits != ONE5STOPBITS)
            state.StopBits = TWOSTOPBITS;
    }
    if (changed(&termios::c_iflag, INPCK))
        state.fParity = (now.c_iflag & INPCK) ? 1 : 0;
    if (changed(&termios::c_cflag, CRTSCTS))
        state.fOutxCtsFlow = (now.c_cflag & CRTSCTS) ? 1 : 0;
    if (changed(&termios::c_iflag, IXON))
        state.fOutX = (now.c_iflag & IXON) ? 1 : 0;
    if (changed(&termios::c_iflag, IXOFF))
        state.fInX = (now.c_iflag & IXOFF) ? 1 : 0;
    if (!applied || now.c_cc[VSTART] != applied->c_cc[VSTART])
        state.XonChar = static_cast<char>(now.c_cc[VSTART]);
    if (!applied || now.c_cc[VSTOP] != applied->c_cc[VSTOP])
        state.XoffChar = static_cast<char>(now.c_cc[VSTOP]);
}

bool IsPty(Handle port)
{
    struct stat info;
    if (fstat(port, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned int kind = major(info.st_rdev);
    return (kind >= kUnix98PtySlaveFirst && kind <= kUnix98PtySlaveLast) || kind == kLegacyPtySlave;
}

bool WaitFor(Handle port, short events, int milliseconds)
{
    pollfd entry{port, events, 0};
    const int ready = RetryOnInterrupt([&] { return poll(&entry, 1, milliseconds); });
    return ready == 1 && (entry.revents & events) != 0;
}

// The result of a non-blocking read or write: the count moved, 0 when the
// port had nothing to give or no room, -1 with the error kept on failure.
ssize_t Moved(ssize_t count)
{
    if (count >= 0)
        return count;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return 0;
    FailOnHandle(errno);
    return -1;
}

}  // namespace

std::uint32_t LastError()
{
    return lastError;
}

std::uint32_t ErrorCodeFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBUSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    default: return static_cast<std::uint32_t>(error);
    }
}

Handle Open(const std::string& name)
{
    static const std::string kDevicePrefix = "\\\\.\\";
    const std::string bare = name.compare(0, kDevicePrefix.size(), kDevicePrefix) == 0
        ? name.substr(kDevicePrefix.size()) : name;
    const std::string path = ResolvePortName(bare);
    if (path.empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return kInvalidHandle;
    }
    const int port = RetryOnInterrupt(
        [&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (port == -1) {
        // A device node without hardware behind it is a port that does not exist.
        const int error = errno;
        Fail(error == ENXIO || error == ENODEV || error == EIO ? ERROR_FILE_NOT_FOUND
                                                               : ErrorCodeFromErrno(error));
        return kInvalidHandle;
    }
    // `error` is the errno of the failed call, taken before close() can change it.
    const auto closeAndFail = [port](int error) {
        close(port);
        Fail(ErrorCodeFromErrno(error));
        return kInvalidHandle;
    };
    if (!isatty(port))
        return closeAndFail(errno);
    if (flock(port, LOCK_EX | LOCK_NB) != 0)
        return closeAndFail(errno);
    const bool exclusive = ioctl(port, TIOCEXCL) == 0;

    termios settings{};
    if (tcgetattr(port, &settings) != 0)
        return closeAndFail(errno);
    std::lock_guard<std::mutex> lock(recordsMutex);
    PortRecord& record = records[port] = PortRecord{};
    record.exclusive = exclusive;
    // A terminal's default settings include XON/XOFF, which would swallow
    // bytes 0x11 and 0x13 of a binary feed: a port opened here starts with
    // the driver's line settings but without software handshake.
    record.state = DefaultState();
    OverlayTermios(settings, nullptr, record.state);
    record.state.fOutX = 0;
    record.state.fInX = 0;
    record.applied = settings;
    record.haveState = true;
    // Errors counted before the port was opened are not ours to report.
    record.haveCounters = ReadCounters(port, record.counters);
    return port;
}

bool Close(Handle port)
{
    if (port < 0)
        return Fail(ERROR_INVALID_HANDLE);
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        auto found = records.find(port);
        if (found != records.end()) {
            if (found->second.exclusive)
                ioctl(port, TIOCNXCL);
            records.erase(found);
        }
    }
    // close() is not retried after EINTR: Linux has released the descriptor.
    if (close(port) != 0 && errno != EINTR)
        return FailOnHandle(errno);
    return true;
}

bool Purge(Handle port, std::uint32_t flags)
{
    const bool output = (flags & (PURGE_TXABORT | PURGE_TXCLEAR)) != 0;
    const bool input = (flags & (PURGE_RXABORT | PURGE_RXCLEAR)) != 0;
    if (!output && !input)
        return ValidHandle(port);
    const int queue = output && input ? TCIOFLUSH : output ? TCOFLUSH : TCIFLUSH;
    if (tcflush(port, queue) != 0)
        return FailOnHandle(errno);
    return true;
}

bool Setup(Handle port, std::uint32_t inQueue, std::uint32_t outQueue)
{
    if (!ValidHandle(port))
        return false;
    std::lock_guard<std::mutex> lock(recordsMutex);
    PortRecord& record = RecordOf(port);
    record.inQueue = inQueue;
    record.outQueue = outQueue;
    return true;
}

bool GetQueueSizes(Handle port, std::uint32_t& inQueue, std::uint32_t& outQueue)
{
    if (!ValidHandle(port))
        return false;
    std::lock_guard<std::mutex> lock(recordsMutex);
    const PortRecord& record = RecordOf(port);
    inQueue = record.inQueue;
    outQueue = record.outQueue;
    return true;
}

bool GetState(Handle port, DCB& state)
{
    termios settings{};
    if (tcgetattr(port, &settings) != 0)
        return FailOnHandle(errno);
    std::lock_guard<std::mutex> lock(recordsMutex);
    const PortRecord& record = RecordOf(port);
    if (!record.haveState) {
        state = DefaultState();
        OverlayTermios(settings, nullptr, state);
        return true;
    }
    // What the driver still holds as it was written is reported as written
    // (a pty, for one, keeps neither data bits nor parity); what someone
    // changed since is reported as the driver has it.
    state = record.state;
    OverlayTermios(settings, &record.applied, state);
    return true;
}

bool SetState(Handle port, const DCB& state)
{
    speed_t speed;
    if (!SpeedConstant(state.BaudRate, speed) || state.ByteSize < 5 || state.ByteSize > 8
        || state.Parity > SPACEPARITY || state.StopBits > TWOSTOPBITS)
        return Fail(ErrorCodeFromErrno(EINVAL));
    termios settings{};
    if (tcgetattr(port, &settings) != 0)
        return FailOnHandle(errno);
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | SizeFlag(state.ByteSize);
    switch (state.Parity) {
    case ODDPARITY: settings.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: settings.c_cflag |= PARENB; break;
    case MARKPARITY: settings.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: settings.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (state.StopBits != ONESTOPBIT)
        settings.c_cflag |= CSTOPB;
    if (state.fOutxCtsFlow)
        settings.c_cflag |= CRTSCTS;
    settings.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (state.fParity)
        settings.c_iflag |= INPCK;
    if (state.fOutX)
        settings.c_iflag |= IXON;
    if (state.fInX)
        settings.c_iflag |= IXOFF;
    settings.c_cc[VSTART] = static_cast<cc_t>(state.XonChar);
    settings.c_cc[VSTOP] = static_cast<cc_t>(state.XoffChar);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (IsPty(port)) {
        // A pty carries whole bytes without framing and refuses other data
        // bits or parity; the record keeps what was asked.
        settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR);
        settings.c_cflag |= CS8;
    }
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0)
        return Fail(ErrorCodeFromErrno(errno));
    if (tcsetattr(port, TCSANOW, &settings) != 0 || tcgetattr(port, &settings) != 0)
        return FailOnHandle(errno);

    std::lock_guard<std::mutex> lock(recordsMutex);
    PortRecord& record = RecordOf(port);
    record.state = state;
    record.state.DCBlength = sizeof(DCB);
    record.applied = settings;
    record.haveState = true;
    return true;
}

bool Escape(Handle port, int function)
{
    int line = TIOCM_DTR;
    unsigned long request;
    if (function == SETDTR)
        request = TIOCMBIS;
    else if (function == CLRDTR)
        request = TIOCMBIC;
    else
        return Fail(ERROR_INVALID_PARAMETER);
    if (ioctl(port, request, &line) != 0)
        return FailOnHandle(errno);
    return true;
}

bool ClearError(Handle port, std::uint32_t& errors, COMSTAT& status)
{
    errors = 0;
    if (port < 0)
        return Fail(ERROR_INVALID_HANDLE);
    // A hung-up line (the other end of a pty closed, an adapter unplugged)
    // never comes back on this descriptor; a closed one reports POLLNVAL.
    pollfd entry{port, POLLIN, 0};
    if (poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return Fail(ERROR_INVALID_HANDLE);
    int input = 0;
    int output = 0;
    if (ioctl(port, FIONREAD, &input) != 0 || ioctl(port, TIOCOUTQ, &output) != 0)
        return FailOnHandle(errno);
    status = COMSTAT{};
    status.cbInQue = static_cast<std::uint32_t>(input);
    status.cbOutQue = static_cast<std::uint32_t>(output);

    LineCounters now;
    const bool counted = ReadCounters(port, now);
    std::lock_guard<std::mutex> lock(recordsMutex);
    PortRecord& record = RecordOf(port);
    if (counted) {
        if (record.haveCounters)
            errors = LineErrorMask(record.counters, now);
        record.counters = now;
    }
    record.haveCounters = counted;
    return true;
}

ssize_t Read(Handle port, void* buffer, std::size_t count)
{
    return Moved(RetryOnInterrupt([&] { return read(port, buffer, count); }));
}

ssize_t Write(Handle port, const void* buffer, std::size_t count)
{
    return Moved(RetryOnInterrupt([&] { return write(port, buffer, count); }));
}

bool WaitReadable(Handle port, int milliseconds)
{
    return WaitFor(port, POLLIN, milliseconds);
}

bool WaitWritable(Handle port, int milliseconds)
{
    return WaitFor(port, POLLOUT, milliseconds);
}

}  // namespace platform::serial
