// Announces a session server on the local network the way the program's LAN
// listener expects it: one UDP datagram to 239.255.0.1:4520 holding the
// server's address as text and a NUL byte.
#pragma once

#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace tools {

struct AnnouncerConfig {
    std::string address;                // the announced text: the server's address
    std::string group = "239.255.0.1";
    unsigned short port = 4520;
    std::string interface = "127.0.0.1";  // IPv4 address of the sending interface
    int ttl = 1;                        // 0 keeps it on this machine, 1 on the local network
};

class Announcer {
public:
    // The text with its NUL must fit the listener's 256 bytes. Throws
    // std::invalid_argument for a longer text and boost::system::system_error
    // when the socket cannot be set up.
    explicit Announcer(const AnnouncerConfig& config);

    // Sends one announcement; throws boost::system::system_error on failure.
    void announce();

private:
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint target_;
    std::string datagram_;
};

}  // namespace tools
