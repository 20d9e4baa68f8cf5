#include "input/serial_file.hpp"

#include "input/com_serial.hpp"
#include "platform/serial_line_errors.hpp"
#include "tests/support/pty_port.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/pump.hpp"
#include "tests/support/wait.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace serial = platform::serial;

namespace {

// Whether the port can be opened now, i.e. nobody holds it.
bool PortFree(const testsupport::PtyPort& port)
{
    CSerialFile probe;
    return probe.Open(port.settings().c_str(), 0) == TRUE;
}

// Substitutes the driver's error counters for the life of the object.
class FakeCounters {
public:
    FakeCounters()
    {
        serial::SetCounterSource([this](int, serial::LineCounters& out) {
            out = counters;
            return true;
        });
    }
    ~FakeCounters() { serial::SetCounterSource(nullptr); }
    serial::LineCounters counters;
};

}  // namespace

// The window's settings string gives 9600 baud, no parity, 8 data bits and
// one stop bit in raw mode; the port is then held exclusively.
TEST(SerialFile, OpensWithLineSettingsFromTheWindow)
{
    testsupport::PtyPort port;
    termios before = port.farView();
    cfsetospeed(&before, B115200);
    before.c_cflag |= PARENB | CSTOPB;
    tcsetattr(port.far(), TCSANOW, &before);

    CSerialFile file;
    ASSERT_EQ(TRUE, file.Open(port.settings("9600,n,8,1").c_str(), 0));
    EXPECT_EQ(TRUE, file.m_bPortOpen);
    EXPECT_NE(serial::kInvalidHandle, file.m_hComm);
    EXPECT_EQ(file.m_hComm, file.m_hFile);
    EXPECT_EQ(port.settings("9600,n,8,1"), file.m_strSettings);

    const termios far = port.farView();
    EXPECT_EQ(B9600, cfgetospeed(&far));
    EXPECT_EQ(B9600, cfgetispeed(&far));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), far.c_cflag & CSIZE);
    EXPECT_FALSE(far.c_cflag & PARENB);
    EXPECT_FALSE(far.c_cflag & CSTOPB);
    EXPECT_FALSE(far.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(far.c_iflag & (ICRNL | INLCR | ISTRIP | IXON));
    EXPECT_FALSE(far.c_oflag & OPOST);

    std::uint32_t in = 0, out = 0;
    ASSERT_TRUE(serial::GetQueueSizes(file.m_hComm, in, out));
    EXPECT_EQ(32768u, in);
    EXPECT_EQ(1024u, out);
    EXPECT_FALSE(PortFree(port));
    file.Close();
    EXPECT_EQ(FALSE, file.m_bPortOpen);
    EXPECT_EQ(serial::kInvalidHandle, file.m_hComm);
    EXPECT_EQ(serial::kInvalidHandle, file.m_hFile);
    EXPECT_TRUE(PortFree(port));
}

// Ports that cannot be opened leave the error code and a closed device with
// no port object, and nothing held.
TEST(SerialFile, FailsToOpenMissingHeldOrUnnamedPorts)
{
    testsupport::PtyPort port;
    const struct {
        std::string settings;
        std::uint32_t error;
    } cases[] = {
        {"COM200:9600,n,8,1", platform::ERROR_FILE_NOT_FOUND},
        {"", platform::ERROR_FILE_NOT_FOUND},
        {":9600,n,8,1", platform::ERROR_FILE_NOT_FOUND},
        {" " + port.settings(), platform::ERROR_FILE_NOT_FOUND},
        {"COM0:9600,n,8,1", platform::ERROR_FILE_NOT_FOUND},
        {"COM7/../COM7:9600,n,8,1", platform::ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        CSerialFile file;
        EXPECT_EQ(FALSE, file.Open(c.settings.c_str(), 0));
        EXPECT_EQ(c.error, file.m_dwLastError);
        EXPECT_EQ(serial::kInvalidHandle, file.m_hComm);

        CComSerial device;
        EXPECT_EQ(FALSE, device.Open(c.settings));
        EXPECT_EQ(FALSE, device.m_bOpen);
        EXPECT_EQ(nullptr, device.m_pPort);
    }

    CSerialFile nameless;
    EXPECT_EQ(FALSE, nameless.Open(nullptr, 0));
    EXPECT_EQ(platform::ERROR_INVALID_PARAMETER, nameless.m_dwLastError);

    // Held by another port object, then by another program's lock.
    CSerialFile holder;
    ASSERT_EQ(TRUE, holder.Open(port.settings().c_str(), 0));
    CSerialFile second;
    EXPECT_EQ(FALSE, second.Open(port.settings().c_str(), 0));
    EXPECT_EQ(platform::ERROR_SHARING_VIOLATION, second.m_dwLastError);
    holder.Close();

    const int other = open(port.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
    CComSerial device;
    EXPECT_EQ(FALSE, device.Open(port.settings()));
    EXPECT_EQ(nullptr, device.m_pPort);
    close(other);
    EXPECT_EQ(TRUE, device.Open(port.settings()));
}

// Settings the driver refuses fail the open in the write of the line
// settings; the port is released, and the same object opens it again.
TEST(SerialFile, RefusedSettingsFailCleanly)
{
    testsupport::PtyPort port;
    for (const char* line : {"0,n,8,1", "12345,n,8,1", "-9600,n,8,1", "9600,n,4,1", "9600,n,9,1", "9600,n,265,1", "9600", ""}) {
        SCOPED_TRACE(line);
        CComSerial device;
        EXPECT_EQ(FALSE, device.Open(port.settings(line)));
        EXPECT_EQ(nullptr, device.m_pPort);
        EXPECT_TRUE(PortFree(port));

        CSerialFile file;
        EXPECT_EQ(FALSE, file.Open(port.settings(line).c_str(), 0));
        EXPECT_EQ(static_cast<std::uint32_t>(EINVAL), file.m_dwLastError);
        EXPECT_EQ(FALSE, file.m_bPortOpen);
        // Half-open: the object still holds the port until it opens again.
        EXPECT_EQ(TRUE, file.Open(port.settings().c_str(), 0));
    }
    CComSerial bare;
    EXPECT_EQ(FALSE, bare.Open(port.name()));
}

// Opening an open port again with other settings closes and reconfigures it.
TEST(SerialFile, ReopensWithOtherSettings)
{
    testsupport::PtyPort port;
    CSerialFile file;
    ASSERT_EQ(TRUE, file.Open(port.settings("9600,n,8,1").c_str(), 0));
    port.send("stale");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return file.IsInputWaiting() == TRUE; }));
    ASSERT_EQ(TRUE, file.Open(port.settings("19200,e,7,2").c_str(), 0));
    const termios far = port.farView();
    EXPECT_EQ(B19200, cfgetospeed(&far));
    EXPECT_TRUE(far.c_cflag & CSTOPB);
    // A pty keeps 8 data bits without parity whatever is asked; the port's
    // own record has what was written.
    platform::DCB state{};
    ASSERT_TRUE(serial::GetState(file.m_hComm, state));
    EXPECT_EQ(7, state.ByteSize);
    EXPECT_EQ(platform::EVENPARITY, state.Parity);
    EXPECT_EQ(platform::TWOSTOPBITS, state.StopBits);
    // Bytes queued before the reopen were discarded.
    EXPECT_EQ(FALSE, file.IsInputWaiting());
}

// 10,000 bytes written into the far end arrive in order through the device,
// one byte per available answer; with nothing queued ReadByte gives 0 at once.
TEST(ComSerial, DeliversEveryByteInOrder)
{
    testsupport::PtyPort port;
    CComSerial device;
    ASSERT_EQ(TRUE, device.Open(port.settings()));
    EXPECT_EQ(FALSE, device.IsDataAvailable());
    EXPECT_EQ(0, device.ReadByte());

    std::string sent;
    for (int i = 0; i < 10000; ++i)
        sent += static_cast<char>((i * 7 + i / 256) & 0xFF);
    std::thread writer([&] { port.send(sent); });
    const std::string got = testsupport::Pump(device, sent.size());
    writer.join();
    EXPECT_EQ(sent.size(), got.size());
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(FALSE, device.IsDataAvailable());
}

// The block reads: 100,000 bytes arrive whole and in order in reads of at
// most 1000 bytes; with nothing queued a read gives 0 at once.
TEST(ComSerial, DeliversBlocksInOrder)
{
    testsupport::PtyPort port;
    CComSerial device;
    ASSERT_EQ(TRUE, device.Open(port.settings()));
    char buffer[1000];
    EXPECT_EQ(0u, device.ReadBytes(buffer, sizeof buffer));

    std::string sent;
    for (int i = 0; i < 100000; ++i)
        sent += static_cast<char>((i * 7 + i / 256) & 0xFF);
    std::thread writer([&] { port.send(sent); });
    const std::string got = testsupport::PumpBlocks(device, sent.size(), sizeof buffer);
    writer.join();
    EXPECT_EQ(sent.size(), got.size());
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(0u, device.ReadBytes(buffer, sizeof buffer));
}

// A block read finds a vanished port itself: it gives nothing, not even the
// bytes queued before the far end went, and the port is lost.
TEST(ComSerial, BlockReadOfALostPortGivesNothing)
{
    testsupport::PtyPort port;
    CComSerial device;
    ASSERT_EQ(TRUE, device.Open(port.settings()));
    port.send("ab");
    EXPECT_EQ("ab", testsupport::PumpBlocks(device, 2, 64));
    port.send("cd");
    port.closeFar();
    char buffer[64];
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(0u, device.ReadBytes(buffer, sizeof buffer));
    EXPECT_EQ(serial::kInvalidHandle, device.m_pPort->m_hComm);
    EXPECT_EQ(platform::ERROR_INVALID_HANDLE, device.m_pPort->m_dwLastError);
}

// When the far end goes for good the port is lost: nothing is available on
// any later poll, even for bytes counted before; Stop and a new Start recover.
TEST(ComSerial, LostPortReportsNothingUntilReopened)
{
    auto port = std::make_unique<testsupport::PtyPort>();
    CComSerial device;
    ASSERT_EQ(TRUE, device.Open(port->settings()));
    port->send("ab");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return device.IsDataAvailable() == TRUE; }));
    EXPECT_EQ('a', device.ReadByte());

    port->closeFar();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(FALSE, device.IsDataAvailable());
    EXPECT_EQ(TRUE, device.m_pPort->m_bPortOpen);
    EXPECT_EQ(serial::kInvalidHandle, device.m_pPort->m_hComm);
    EXPECT_EQ(platform::ERROR_INVALID_HANDLE, device.m_pPort->m_dwLastError);
    EXPECT_EQ(0, device.ReadByte());

    device.Close();
    port.reset();
    port = std::make_unique<testsupport::PtyPort>();
    ASSERT_EQ(TRUE, device.Open(port->settings()));
    port->send("c");
    EXPECT_EQ("c", testsupport::Pump(device, 1));
}

// A framing error discards the queued input and is logged with its caller;
// an input overflow records error 1 and the bytes are still delivered.
TEST(SerialFile, LineErrorsClearAndPurge)
{
    testsupport::PtyPort port;
    FakeCounters fake;
    testsupport::LogCapture log;
    CSerialFile file;
    ASSERT_EQ(TRUE, file.Open(port.settings().c_str(), 0));

    port.send("garbled");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return file.GetInQueueCount() == 7; }));
    fake.counters.frame = 1;
    fake.counters.parity = 1;
    EXPECT_EQ(FALSE, file.IsInputWaiting());
    EXPECT_EQ(platform::CE_FRAME | platform::CE_RXPARITY, file.m_dwCommErrors);
    EXPECT_EQ(1, log.count("Serial error:["
                           "\r\nThe hardware detected a framing error. (CE_FRAME);"
                           "\r\n.The hardware detected a parity error. (CE_RXPARITY);"
                           "](1 (7 in input_queue))"));
    EXPECT_EQ(0u, file.GetInQueueCount());
    EXPECT_EQ(TRUE, file.CheckCommErrors(0));

    port.send("ok");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return file.GetInQueueCount() == 2; }));
    fake.counters.bufOverrun = 1;
    EXPECT_EQ(FALSE, file.CheckCommErrors(9));
    EXPECT_EQ(platform::CE_RXOVER, file.m_dwCommErrors);
    EXPECT_EQ(platform::ERROR_INVALID_FUNCTION, file.m_dwLastError);
    char bytes[2] = {};
    EXPECT_EQ(2u, file.Read(bytes, 2));
    EXPECT_EQ("ok", std::string(bytes, 2));
}

// Both flow-control flags set read back as 3 and reach the driver; clearing
// them reads back as 0.
TEST(SerialFile, SetsAndReadsFlowControl)
{
    testsupport::PtyPort port;
    CSerialFile file;
    EXPECT_EQ(0u, file.GetFlowControl());
    ASSERT_EQ(TRUE, file.Open(port.settings().c_str(), 0));
    file.SetFlowControl(CSerialFile::flowXonXoff | CSerialFile::flowHardware);
    EXPECT_EQ(3u, file.GetFlowControl());
    termios far = port.farView();
    EXPECT_TRUE(far.c_cflag & CRTSCTS);
    EXPECT_TRUE(far.c_iflag & IXON);
    EXPECT_TRUE(far.c_iflag & IXOFF);
    EXPECT_EQ(0x11, far.c_cc[VSTART]);
    EXPECT_EQ(0x13, far.c_cc[VSTOP]);
    file.SetFlowControl(CSerialFile::flowHardware);
    EXPECT_EQ(2u, file.GetFlowControl());
    file.SetFlowControl(0);
    EXPECT_EQ(0u, file.GetFlowControl());
    far = port.farView();
    EXPECT_FALSE(far.c_cflag & CRTSCTS);
    EXPECT_FALSE(far.c_iflag & (IXON | IXOFF));
}

// Writes and strings reach the far end; a closed port writes nothing.
TEST(SerialFile, WritesAndSendsStrings)
{
    testsupport::PtyPort port;
    CSerialFile file;
    file.SendString("nothing");
    ASSERT_EQ(TRUE, file.Open(port.settings().c_str(), 0));
    file.Write("abc", 3);
    file.SendString("def");
    file.WriteString("g");
    file.WriteBytes({'h', 0, 'i'});
    EXPECT_EQ(std::string("abcdefgh\0i", 10), port.receive(10));
}

// An adopted handle keeps its line settings, reads and writes through the
// bounded waiting path and is closed with the port.
TEST(SerialFile, AttachesAHandleOpenedElsewhere)
{
    testsupport::PtyPort port;
    const int handle = open(port.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    termios before{};
    tcgetattr(handle, &before);
    cfmakeraw(&before);
    // A speed and flags of its own that opening by name would not set.
    cfsetspeed(&before, B4800);
    before.c_cflag |= CSTOPB;
    tcsetattr(handle, TCSANOW, &before);
    tcgetattr(handle, &before);

    CSerialFile file;
    EXPECT_EQ(TRUE, file.AttachHandle(handle));
    EXPECT_EQ(TRUE, file.m_bAttached);
    EXPECT_EQ(handle, file.m_hComm);
    std::uint32_t in = 0, out = 0;
    ASSERT_TRUE(serial::GetQueueSizes(handle, in, out));
    EXPECT_EQ(4096u, in);
    EXPECT_EQ(1024u, out);
    termios after{};
    tcgetattr(handle, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_cflag, after.c_cflag);
    EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&after));

    port.send("xy");
    char bytes[2] = {};
    ASSERT_TRUE(testsupport::WaitUntil([&] { return file.GetInQueueCount() == 2; }));
    EXPECT_EQ(2u, file.Read(bytes, 2));
    EXPECT_EQ("xy", std::string(bytes, 2));
    file.SendString("zw");
    EXPECT_EQ("zw", port.receive(2));

    file.Close();
    EXPECT_EQ(-1, fcntl(handle, F_GETFD));
    EXPECT_EQ(EBADF, errno);
}

// An open port archived and loaded into a new object, once the first has
// released it, is reopened with the stored settings; a closed one is not.
TEST(SerialFile, SerializesAndReopens)
{
    testsupport::PtyPort port;
    platform::Archive stored;
    {
        CSerialFile first;
        ASSERT_EQ(TRUE, first.Open(port.settings("19200,o,8,1").c_str(), 0));
        first.Serialize(stored);
    }
    const std::string expected = std::string("\1\0\0\0", 4) + char(port.settings("19200,o,8,1").size())
        + port.settings("19200,o,8,1");
    EXPECT_EQ(expected, stored.bytes());

    platform::Archive loading(stored.bytes());
    CSerialFile second;
    second.Serialize(loading);
    EXPECT_EQ(TRUE, second.m_bPortOpen) << second.m_dwLastError;
    EXPECT_EQ(port.settings("19200,o,8,1"), second.m_strSettings);
    const termios far = port.farView();
    EXPECT_EQ(B19200, cfgetospeed(&far));
    second.Close();

    platform::Archive closedStore;
    CSerialFile closed;
    closed.Serialize(closedStore);
    platform::Archive closedLoad(closedStore.bytes());
    CSerialFile third;
    third.Serialize(closedLoad);
    EXPECT_EQ(FALSE, third.m_bPortOpen);
    EXPECT_TRUE(PortFree(port));
}

// The device file neutralises file operations that make no sense for a port.
TEST(DummyFile, NeutralisesFileOperations)
{
    CDummyFile file;
    EXPECT_EQ(0u, file.GetPosition());
    EXPECT_EQ(0u, file.GetLength());
    EXPECT_EQ(FALSE, file.Open("COM1", 0));
    EXPECT_EQ(platform::ERROR_INVALID_FUNCTION, file.GetLastErrorCode());
    file.Flush();
    file.Close();
    file.Abort();
    file.WriteString("nowhere");
    EXPECT_EQ(serial::kInvalidHandle, file.m_hFile);
    char byte;
    EXPECT_THROW(file.Read(&byte, 1), platform::FileError);
}
