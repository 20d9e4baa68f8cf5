/*
 * Builds one NUL-terminated UDP datagram from the configured text at construction and resends that
 * same datagram to the multicast group on each announce call, with interface, hop count and
 * loopback fixed once on the socket.
 */
#include "tools/announcer.hpp"

#include <stdexcept>

#include <boost/asio/ip/multicast.hpp>

namespace tools {

namespace asio = boost::asio;
using asio::ip::udp;

Announcer::Announcer(const AnnouncerConfig& config)
    : socket_(io_), target_(asio::ip::make_address(config.group), config.port), datagram_(config.address)
{
    // Example: 255 bytes of text plus the NUL make 256, the longest datagram accepted.
    if (datagram_.size() + 1 > 256 || datagram_.find('\0') != std::string::npos)
        throw std::invalid_argument("the announced address must be at most 255 bytes of text");
    datagram_ += '\0';
    socket_.open(udp::v4());
    socket_.set_option(asio::ip::multicast::outbound_interface(asio::ip::make_address_v4(config.interface)));
    socket_.set_option(asio::ip::multicast::hops(config.ttl));
    // Listeners on this machine hear it too.
    socket_.set_option(asio::ip::multicast::enable_loopback(true));
}

void Announcer::announce()
{
    socket_.send_to(asio::buffer(datagram_), target_);
}

}  // namespace tools
