#include "tools/announcer.hpp"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "net/udp_listener.hpp"
#include "tests/support/netns.hpp"
#include "tests/support/wait.hpp"

namespace {

class AnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELTROP_NEEDS_NETNS("sends to a multicast group");
    }
};

}  // namespace

// The program's LAN listener hears the announced address, with a TTL that
// keeps it on this machine and with one that would reach the local network.
TEST_F(AnnouncerTest, HeardByTheProgramsListener)
{
    for (const int ttl : {0, 1}) {
        SCOPED_TRACE("ttl " + std::to_string(ttl));
        UDPlistener listener;
        ASSERT_TRUE(listener.socket) << "the listener could not set up its socket";
        tools::AnnouncerConfig config;
        config.address = "127.0.0." + std::to_string(10 + ttl);
        config.ttl = ttl;
        tools::Announcer announcer(config);
        // Announced again on every poll, as the real one repeats, so a
        // datagram lost before the listener armed does not matter.
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            announcer.announce();
            listener.ioService.poll();
            return listener.heardAddress == config.address;
        })) << "heard \"" << listener.heardAddress << "\"";
    }
}

// The text and its NUL must fit the listener's 256-byte buffer.
TEST(Announcer, RefusesATextTheListenerCannotHold)
{
    tools::AnnouncerConfig config;
    config.address = std::string(255, 'a');
    EXPECT_NO_THROW(tools::Announcer{config});
    config.address += 'a';
    EXPECT_THROW(tools::Announcer{config}, std::invalid_argument);
}

// The program repeats its announcement and ends after the asked count.
TEST_F(AnnouncerTest, ProgramAnnouncesUntilItsCount)
{
    UDPlistener listener;
    ASSERT_TRUE(listener.socket);
    int status = -1;
    std::thread program([&] {
        status = std::system((std::string("timeout 60 ") + VELTROP_ANNOUNCE +
                              " --address 127.0.0.42 --ttl 0 --interval 20 --count 100").c_str());
    });
    const bool heard = testsupport::WaitUntil([&] {
        listener.ioService.poll();
        return listener.heardAddress == "127.0.0.42";
    });
    program.join();
    EXPECT_TRUE(heard);
    EXPECT_EQ(status, 0);
}
