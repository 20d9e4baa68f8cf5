// Holds a TCP socket's data back while it lives and sends it when it goes
// (TCP_CORK). The TLS layer sends a frame as one record of at most 16 KiB
// per send call, so a 44 KB frame takes three; corked, the kernel sends them
// together in full-sized segments (on loopback one or two per frame instead
// of one per record), and its transmit and receive path, charged to the
// sender, runs that much less often. The bytes sent are the same either way.
//
// Best effort: when the socket refuses the option, the frame simply leaves
// record by record, as it would without the cork.
#pragma once

class TcpCork {
public:
    explicit TcpCork(int socketHandle);
    ~TcpCork();
    TcpCork(const TcpCork&) = delete;
    TcpCork& operator=(const TcpCork&) = delete;

private:
    int handle;
    bool corked;
};
