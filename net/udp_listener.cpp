#include "net/udp_listener.hpp"

#include <cstdint>
#include <cstring>
#include <exception>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/multicast.hpp>

#include "platform/log.hpp"

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

const char* const listenAddress = "0.0.0.0";
const char* const groupAddress = "239.255.0.1";

}  // namespace

UDPlistener::UDPlistener() : sender(udp::v4(), 0)
{
    try {
        Log("Opening UDP connection\n");
        socket = std::make_unique<udp::socket>(ioService);
        Log("UDP socket created\n");
        data.fill(0);
        Log("Opening UDP endpoint\n");
        const udp::endpoint endpoint(asio::ip::make_address(listenAddress), announcePort);
        Log("Opening UDP socket " + std::to_string(reinterpret_cast<std::uintptr_t>(socket.get())) +
            " \n");
        socket->open(endpoint.protocol());
        Log("Setting UDP reuse\n");
        socket->set_option(udp::socket::reuse_address(true));
        Log("Binding UDP socket\n");
        socket->bind(endpoint);
        Log("Joining UDP multicast group\n");
        socket->set_option(asio::ip::multicast::join_group(asio::ip::make_address(groupAddress)));
        Log("Starting UDP receive\n");
        startReceive();
        Log("UDP connection opened\n");
    } catch (const std::exception& e) {
        Log(e.what());
        socket.reset();
    }
}

void UDPlistener::startReceive()
{
    socket->async_receive_from(asio::buffer(data), sender,
                               [this](const boost::system::error_code& error, std::size_t bytes) {
                                   handleReceive(error, bytes);
                               });
}

void UDPlistener::handleReceive(const boost::system::error_code& error, std::size_t bytes)
{
    if (error)
        return;
    // Only the bytes of this datagram count, up to its first NUL: a datagram
    // without one is taken whole, and nothing of an earlier one shows through.
    // An empty datagram carries no text at all and leaves the last one heard.
    if (bytes > 0)
        heardAddress.assign(data.data(), strnlen(data.data(), bytes));
    startReceive();
}
