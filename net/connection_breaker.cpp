/*
 * Keeps the current socket handle behind one lock, so that a cut from any thread shuts it down,
 * either now or as soon as a socket is attached, and never after detach.
 */
#include "net/connection_breaker.hpp"

#include <sys/socket.h>

void ConnectionBreaker::attach(int socketHandle)
{
    std::lock_guard<std::mutex> lock(mutex);
    handle = socketHandle;
    if (wasCut && handle >= 0)
        ::shutdown(handle, SHUT_RDWR);
}

void ConnectionBreaker::detach()
{
    std::lock_guard<std::mutex> lock(mutex);
    handle = -1;
}

void ConnectionBreaker::cut()
{
    std::lock_guard<std::mutex> lock(mutex);
    wasCut = true;
    if (handle >= 0)
        ::shutdown(handle, SHUT_RDWR);
}
