#include "input/comm.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the calls the open wrapper makes and answers OpenDevice as told.
class RecordingDevice : public CComm {
public:
    explicit RecordingDevice(BOOL answer) : answer_(answer) {}
    BOOL OpenDevice(const std::string& name) override
    {
        calls.push_back("open " + name);
        return answer_;
    }
    void Close() override
    {
        calls.push_back("close");
        m_bOpen = FALSE;
    }
    std::vector<std::string> calls;

private:
    BOOL answer_;
};

}  // namespace

// A device that opens is marked open; opening it again closes it first.
TEST(CommOpen, OpensAndReopensAfterClosing)
{
    RecordingDevice device(TRUE);
    EXPECT_EQ(TRUE, device.Open("a"));
    EXPECT_EQ(TRUE, device.Open("b"));
    EXPECT_EQ((std::vector<std::string>{"open a", "close", "open b"}), device.calls);
}

// A device that fails to open is closed again so it can release what it took.
TEST(CommOpen, FailedOpenClosesTheDevice)
{
    RecordingDevice device(FALSE);
    EXPECT_EQ(FALSE, device.Open("x"));
    EXPECT_EQ(FALSE, device.m_bOpen);
    EXPECT_EQ((std::vector<std::string>{"open x", "close"}), device.calls);
}

// The base block read takes the device's bytes one by one, at most as many
// as asked for.
TEST(CommBase, BlockReadTakesBytesOneByOne)
{
    class Letters : public CComm {
    public:
        BOOL IsDataAvailable() override { return next < 3 ? TRUE : FALSE; }
        char ReadByte() override { return "abc"[next++]; }
        int next = 0;
    } device;
    char out[4] = {};
    EXPECT_EQ(2u, device.ReadBytes(out, 2));
    EXPECT_EQ(1u, device.ReadBytes(out + 2, 2));
    EXPECT_EQ(0u, device.ReadBytes(out, 2));
    EXPECT_STREQ("abc", out);
}

// The base device has no data and reads as 0.
TEST(CommBase, DeliversNothing)
{
    CComm device;
    EXPECT_EQ(FALSE, device.Open("anything"));
    EXPECT_EQ(FALSE, device.IsDataAvailable());
    EXPECT_EQ(0, device.ReadByte());
}
