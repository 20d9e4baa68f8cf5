#include "net/tcp_cork.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

int Corked(int handle)
{
    int on = -1;
    socklen_t size = sizeof on;
    EXPECT_EQ(::getsockopt(handle, IPPROTO_TCP, TCP_CORK, &on, &size), 0);
    return on;
}

}  // namespace

// On a loopback connection with TCP_NODELAY, as the client's: the socket is
// corked while the cork lives, not after, and what was written under it all
// arrives once it has gone.
TEST(TcpCork, CorksWhileItLivesAndTheBytesArrive)
{
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    tcp::socket sender(io);
    sender.connect(acceptor.local_endpoint());
    sender.set_option(tcp::no_delay(true));
    tcp::socket receiver = acceptor.accept();
    const int handle = sender.native_handle();

    const std::string pieces[] = {"12:", "hello, world", ","};
    {
        const TcpCork cork(handle);
        EXPECT_NE(Corked(handle), 0);
        for (const std::string& piece : pieces)
            asio::write(sender, asio::buffer(piece));
    }
    EXPECT_EQ(Corked(handle), 0);
    std::string received(16, '\0');
    asio::read(receiver, asio::buffer(received));
    EXPECT_EQ(received, "12:hello, world,");
}
