// Lets another thread cut the TLS connection that the worker thread is
// blocked on. The client's payload and comma reads, its frame writes and its
// final flushing poll wait without a time limit; shutting the socket down
// (not closing it: the descriptor stays the client's) makes each of them fail
// at once, so the worker always gets back to its loop and can end.
//
// The client attaches its socket once the connection is up and detaches it
// before the socket is closed; the lock makes sure a cut never reaches a
// descriptor that has been closed and perhaps reused. A cut is remembered:
// a socket attached afterwards is shut down as soon as it is attached.
#pragma once

#include <mutex>

class ConnectionBreaker {
public:
    // Worker thread: the client's connected socket.
    void attach(int socketHandle);
    // Worker thread: the socket is about to be closed.
    void detach();
    // Any thread: shuts the attached socket down both ways, now and for any
    // socket attached later.
    void cut();

private:
    std::mutex mutex;  // guards handle and wasCut
    int handle = -1;
    bool wasCut = false;
};
