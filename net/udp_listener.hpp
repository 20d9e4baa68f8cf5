// Listens for LAN server announcements: UDP datagrams to the multicast group
// 239.255.0.1, port 4520, each holding a server address as NUL-terminated
// text. The listener keeps the text of the last one heard.
//
// Principles of operation. The constructor binds the socket, joins the group
// and arms one receive; nothing runs until the owner polls ioService (the
// worker does so before each connection attempt). One poll runs every
// completed receive in turn, so the latest announcement wins. A failed set-up
// leaves socket null and the listener silent for good; a failed receive is
// not re-armed. Neither throws.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/system/error_code.hpp>

class UDPlistener {
public:
    static constexpr unsigned short announcePort = 4520;
    static constexpr std::size_t bufferSize = 256;

    UDPlistener();
    UDPlistener(const UDPlistener&) = delete;
    UDPlistener& operator=(const UDPlistener&) = delete;

    // Arms one receive of at most bufferSize bytes.
    void startReceive();

    // The text of the last announcement; empty until one arrives.
    std::string heardAddress;
    // The listener's own; the owner polls it (poll may throw
    // boost::system::system_error for a failure of the io_context itself).
    boost::asio::io_context ioService;
    // Null when setting up the socket failed.
    std::unique_ptr<boost::asio::ip::udp::socket> socket;

private:
    void handleReceive(const boost::system::error_code& error, std::size_t bytes);

    boost::asio::ip::udp::endpoint sender;  // written by each receive, not used
    std::array<char, bufferSize> data{};
};
