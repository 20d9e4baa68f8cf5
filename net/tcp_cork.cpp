#include "net/tcp_cork.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

bool SetCork(int handle, int on)
{
    return ::setsockopt(handle, IPPROTO_TCP, TCP_CORK, &on, sizeof on) == 0;
}

}  // namespace

TcpCork::TcpCork(int socketHandle) : handle(socketHandle), corked(SetCork(socketHandle, 1))
{
}

TcpCork::~TcpCork()
{
    // Taking the cork out sends what it held at once.
    if (corked)
        SetCork(handle, 0);
}
