#include "platform/serial_port.hpp"

#include "platform/serial_line_errors.hpp"
#include "tests/support/pty_port.hpp"
#include "tests/support/wait.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace serial = platform::serial;

namespace {

// Opens the pty of `port` as "\\.\COMn" and closes it at the end of the scope.
class OpenPort {
public:
    explicit OpenPort(const testsupport::PtyPort& port) : handle(serial::Open("\\\\.\\" + port.name())) {}
    ~OpenPort()
    {
        if (handle != serial::kInvalidHandle)
            serial::Close(handle);
    }
    serial::Handle handle;
};

platform::DCB Settings(std::uint32_t baud, std::uint8_t size, std::uint8_t parity, std::uint8_t stop)
{
    platform::DCB state{};
    state.DCBlength = sizeof state;
    state.fBinary = 1;
    state.BaudRate = baud;
    state.ByteSize = size;
    state.Parity = parity;
    state.StopBits = stop;
    return state;
}

}  // namespace

// Written settings reach the driver in raw mode, and reading them back gives
// what was written, fields termios cannot hold included.
TEST(SerialPort, WritesLineSettingsInRawMode)
{
    testsupport::PtyPort port;
    OpenPort open(port);
    ASSERT_NE(serial::kInvalidHandle, open.handle);

    platform::DCB state = Settings(19200, 7, platform::EVENPARITY, platform::TWOSTOPBITS);
    state.fParity = 1;
    state.fOutX = 1;
    state.fInX = 1;
    state.XonChar = 0x11;
    state.XoffChar = 0x13;
    state.fDtrControl = 1;
    state.XonLim = 100;
    state.EofChar = 0x1A;
    ASSERT_TRUE(serial::SetState(open.handle, state));

    // A pty holds the speed, stop bits and input flags, but forces 8 data
    // bits without parity; the record keeps those.
    const termios far = port.farView();
    EXPECT_EQ(B19200, cfgetospeed(&far));
    EXPECT_TRUE(far.c_cflag & CSTOPB);
    EXPECT_TRUE(far.c_iflag & INPCK);
    EXPECT_TRUE(far.c_iflag & IXON);
    EXPECT_TRUE(far.c_iflag & IXOFF);
    EXPECT_FALSE(far.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(far.c_oflag & OPOST);

    platform::DCB back{};
    ASSERT_TRUE(serial::GetState(open.handle, back));
    EXPECT_EQ(0, std::memcmp(&state, &back, sizeof state));

    // A change made behind the record's back is what GetState reports.
    termios changed = port.farView();
    cfsetospeed(&changed, B4800);
    changed.c_cflag &= ~CSTOPB;
    changed.c_iflag &= ~IXOFF;
    tcsetattr(port.far(), TCSANOW, &changed);
    ASSERT_TRUE(serial::GetState(open.handle, back));
    EXPECT_EQ(4800u, back.BaudRate);
    EXPECT_EQ(platform::ONESTOPBIT, back.StopBits);
    EXPECT_EQ(0u, back.fInX);
    EXPECT_EQ(1u, back.fOutX);
    EXPECT_EQ(7, back.ByteSize);
    EXPECT_EQ(platform::EVENPARITY, back.Parity);
}

// A terminal's default XON/XOFF is not taken over by a freshly opened port,
// while its speed is.
TEST(SerialPort, StartsWithoutSoftwareHandshake)
{
    testsupport::PtyPort port;
    termios defaults = port.farView();
    defaults.c_iflag |= IXON | IXOFF;
    cfsetospeed(&defaults, B2400);
    tcsetattr(port.far(), TCSANOW, &defaults);
    OpenPort open(port);
    platform::DCB state{};
    ASSERT_TRUE(serial::GetState(open.handle, state));
    EXPECT_EQ(0u, state.fOutX);
    EXPECT_EQ(0u, state.fInX);
    EXPECT_EQ(2400u, state.BaudRate);
    EXPECT_EQ(28u, state.DCBlength);
    ASSERT_TRUE(serial::SetState(open.handle, state));
    EXPECT_FALSE(port.farView().c_iflag & (IXON | IXOFF));
}

// Speeds outside the standard rates and data bits outside 5 to 8 are refused,
// and the port keeps its settings.
TEST(SerialPort, RefusesSettingsTheDriverCannotTake)
{
    testsupport::PtyPort port;
    OpenPort open(port);
    ASSERT_TRUE(serial::SetState(open.handle, Settings(9600, 8, platform::NOPARITY, platform::ONESTOPBIT)));
    const platform::DCB refused[] = {
        Settings(0, 8, 0, 0), Settings(12345, 8, 0, 0), Settings(static_cast<std::uint32_t>(-9600), 8, 0, 0),
        Settings(9600, 0, 0, 0), Settings(9600, 4, 0, 0), Settings(9600, 9, 0, 0),
        Settings(9600, 8, 5, 0), Settings(9600, 8, 0, 3),
    };
    for (const platform::DCB& state : refused) {
        SCOPED_TRACE(state.BaudRate);
        EXPECT_FALSE(serial::SetState(open.handle, state));
        EXPECT_EQ(static_cast<std::uint32_t>(EINVAL), serial::LastError());
    }
    const termios far = port.farView();
    EXPECT_EQ(B9600, cfgetospeed(&far));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), far.c_cflag & CSIZE);
}

// A port is refused while another opener holds it, whether through this layer
// or through its own flock, and is free again once released.
TEST(SerialPort, OpensExclusively)
{
    testsupport::PtyPort port;
    {
        OpenPort first(port);
        ASSERT_NE(serial::kInvalidHandle, first.handle);
        OpenPort second(port);
        EXPECT_EQ(serial::kInvalidHandle, second.handle);
        EXPECT_EQ(platform::ERROR_SHARING_VIOLATION, serial::LastError());
    }
    const int holder = open(port.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX | LOCK_NB));
    {
        OpenPort refused(port);
        EXPECT_EQ(serial::kInvalidHandle, refused.handle);
        EXPECT_EQ(platform::ERROR_SHARING_VIOLATION, serial::LastError());
    }
    close(holder);
    OpenPort again(port);
    EXPECT_NE(serial::kInvalidHandle, again.handle);
}

// Queue counts follow the bytes waiting; purging discards them; reads never wait.
TEST(SerialPort, CountsPurgesAndReadsWithoutWaiting)
{
    testsupport::PtyPort port;
    OpenPort open(port);
    ASSERT_TRUE(serial::SetState(open.handle, Settings(9600, 8, 0, 0)));
    char byte = 'x';
    EXPECT_EQ(0, serial::Read(open.handle, &byte, 1));

    port.send("abc");
    std::uint32_t errors = 1;
    platform::COMSTAT status{};
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        return serial::ClearError(open.handle, errors, status) && status.cbInQue == 3;
    }));
    EXPECT_EQ(0u, errors);
    EXPECT_EQ(1, serial::Read(open.handle, &byte, 1));
    EXPECT_EQ('a', byte);

    ASSERT_TRUE(serial::Purge(open.handle, platform::PURGE_RXCLEAR));
    ASSERT_TRUE(serial::ClearError(open.handle, errors, status));
    EXPECT_EQ(0u, status.cbInQue);
    EXPECT_EQ(0, serial::Read(open.handle, &byte, 1));

    std::uint32_t in = 1, out = 1;
    ASSERT_TRUE(serial::GetQueueSizes(open.handle, in, out));
    EXPECT_EQ(0u, in);
    ASSERT_TRUE(serial::Setup(open.handle, 32768, 1024));
    ASSERT_TRUE(serial::GetQueueSizes(open.handle, in, out));
    EXPECT_EQ(32768u, in);
    EXPECT_EQ(1024u, out);

    // A pty has no modem lines: DTR fails without harm.
    EXPECT_FALSE(serial::Escape(open.handle, platform::SETDTR));
    EXPECT_FALSE(serial::Escape(open.handle, 99));
    EXPECT_EQ(platform::ERROR_INVALID_PARAMETER, serial::LastError());
}

// Once the far end is gone for good, every status check reports the invalid
// handle error; a closed descriptor does as well.
TEST(SerialPort, ReportsVanishedPortAsInvalidHandle)
{
    testsupport::PtyPort port;
    OpenPort open(port);
    std::uint32_t errors = 0;
    platform::COMSTAT status{};
    ASSERT_TRUE(serial::ClearError(open.handle, errors, status));
    port.closeFar();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(serial::ClearError(open.handle, errors, status));
        EXPECT_EQ(platform::ERROR_INVALID_HANDLE, serial::LastError());
    }
    EXPECT_FALSE(serial::ClearError(12345, errors, status));
    EXPECT_EQ(platform::ERROR_INVALID_HANDLE, serial::LastError());
    EXPECT_FALSE(serial::Close(serial::kInvalidHandle));
}

// Each counter that changed since the last check sets its own bit.
TEST(SerialLineErrors, MapsCounterChangesToMask)
{
    const serial::LineCounters zero;
    const struct {
        serial::LineCounters now;
        std::uint32_t mask;
    } cases[] = {
        {{}, 0},
        {{1, 0, 0, 0, 0}, platform::CE_FRAME},
        {{0, 2, 0, 0, 0}, platform::CE_OVERRUN},
        {{0, 0, 1, 0, 0}, platform::CE_RXPARITY},
        {{0, 0, 0, 1, 0}, platform::CE_BREAK},
        {{0, 0, 0, 0, 1}, platform::CE_RXOVER},
        {{3, 1, 1, 1, 1}, platform::CE_FRAME | platform::CE_OVERRUN | platform::CE_RXPARITY | platform::CE_BREAK | platform::CE_RXOVER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(c.mask, serial::LineErrorMask(zero, c.now));
    }
    serial::LineCounters before;
    before.frame = 0xFFFFFFFF;
    serial::LineCounters wrapped;
    EXPECT_EQ(platform::CE_FRAME, serial::LineErrorMask(before, wrapped));
}

// On a pty, which keeps no counters, the mask stays 0; through a substituted
// source, errors counted before the open are not reported, later ones once.
TEST(SerialLineErrors, ReportsCountsSinceLastCheck)
{
    testsupport::PtyPort port;
    std::uint32_t errors = 1;
    platform::COMSTAT status{};
    {
        OpenPort open(port);
        ASSERT_TRUE(serial::ClearError(open.handle, errors, status));
        EXPECT_EQ(0u, errors);
    }

    serial::LineCounters counters;
    counters.parity = 4;  // counted before the port was opened
    serial::SetCounterSource([&counters](int, serial::LineCounters& out) {
        out = counters;
        return true;
    });
    {
        OpenPort open(port);
        ASSERT_TRUE(serial::ClearError(open.handle, errors, status));
        EXPECT_EQ(0u, errors);
        counters.frame = 1;
        counters.brk = 1;
        ASSERT_TRUE(serial::ClearError(open.handle, errors, status));
        EXPECT_EQ(platform::CE_FRAME | platform::CE_BREAK, errors);
        ASSERT_TRUE(serial::ClearError(open.handle, errors, status));
        EXPECT_EQ(0u, errors);
    }
    serial::SetCounterSource(nullptr);
}
