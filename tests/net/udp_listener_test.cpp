#include "net/udp_listener.hpp"

#include <string>

#include <boost/asio/ip/multicast.hpp>
#include <gtest/gtest.h>

#include "tests/support/netns.hpp"
#include "tests/support/wait.hpp"

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

const udp::endpoint group(asio::ip::make_address("239.255.0.1"), UDPlistener::announcePort);

// Announcements go out on loopback with TTL 1. A second socket on the group
// and port hears every datagram the listener hears, in the same delivery, so
// once it has them all they are waiting for the listener too.
class LanAnnouncer {
public:
    LanAnnouncer() : sender(io), probe(io)
    {
        sender.open(udp::v4());
        sender.set_option(asio::ip::multicast::hops(1));
        sender.set_option(asio::ip::multicast::outbound_interface(asio::ip::address_v4::loopback()));
        sender.set_option(asio::ip::multicast::enable_loopback(true));
        probe.open(udp::v4());
        probe.set_option(udp::socket::reuse_address(true));
        probe.bind({asio::ip::address_v4::any(), UDPlistener::announcePort});
        probe.set_option(asio::ip::multicast::join_group(group.address()));
        probe.non_blocking(true);
    }

    // Sends every datagram; returns whether all were seen on the group.
    bool announce(const std::vector<std::string>& datagrams)
    {
        for (const auto& d : datagrams)
            sender.send_to(asio::buffer(d), group);
        std::size_t seen = 0;
        return testsupport::WaitUntil([&] {
            char buffer[512];
            udp::endpoint from;
            boost::system::error_code error;
            while (probe.receive_from(asio::buffer(buffer), from, 0, error) > 0 || !error)
                ++seen;
            return seen >= datagrams.size();
        });
    }

private:
    asio::io_context io;
    udp::socket sender;
    udp::socket probe;
};

class LanDiscovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELTROP_NEEDS_NETNS("joins a multicast group");
    }
};

std::string WithNul(const std::string& text)
{
    return text + '\0';
}

}  // namespace

// An announcement heard before a poll becomes the heard address.
TEST_F(LanDiscovery, HearsAnAnnouncement)
{
    UDPlistener listener;
    ASSERT_TRUE(listener.socket) << "the listener could not set up its socket";
    LanAnnouncer announcer;
    EXPECT_TRUE(listener.heardAddress.empty());
    ASSERT_TRUE(announcer.announce({WithNul("192.168.1.20")}));
    listener.ioService.poll();
    EXPECT_EQ(listener.heardAddress, "192.168.1.20");
}

// Two announcements waiting before one poll: the later one wins.
TEST_F(LanDiscovery, LaterAnnouncementWins)
{
    UDPlistener listener;
    ASSERT_TRUE(listener.socket);
    LanAnnouncer announcer;
    ASSERT_TRUE(announcer.announce({WithNul("10.0.0.1"), WithNul("10.0.0.2")}));
    listener.ioService.poll();
    EXPECT_EQ(listener.heardAddress, "10.0.0.2");
}

// The text is taken from the datagram's own bytes only: without a NUL it is
// the whole datagram, and nothing of a longer earlier one shows through; an
// empty datagram leaves the last address heard.
TEST_F(LanDiscovery, DatagramWithoutNul)
{
    const std::string full(UDPlistener::bufferSize, 'h');
    struct Case {
        std::string datagram;
        std::string heard;
    };
    UDPlistener listener;
    ASSERT_TRUE(listener.socket);
    LanAnnouncer announcer;
    for (const Case& c : {Case{WithNul("10.0.0.123") + "tail", "10.0.0.123"},
                          Case{"10.0.0.3", "10.0.0.3"},
                          Case{full, full},
                          Case{"host", "host"},
                          Case{"", "host"}}) {
        SCOPED_TRACE(c.heard);
        ASSERT_TRUE(announcer.announce({c.datagram}));
        listener.ioService.poll();
        EXPECT_EQ(listener.heardAddress, c.heard);
    }
}
