// A loopback TCP port on which connections are refused, held for the
// object's life: the port is bound but not listening, so the system answers
// a connect with a reset, and no other test can take the port meanwhile (as
// it could a port that was picked, then released).
#pragma once

namespace testsupport {

class RefusedPort {
public:
    RefusedPort();  // throws std::runtime_error when no port can be bound
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    unsigned short port() const { return port_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

}  // namespace testsupport
