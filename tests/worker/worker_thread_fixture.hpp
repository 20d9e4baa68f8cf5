// A fixture for tests that run the real worker thread against the TLS test
// peer on loopback. The client loads its trusted certificates by bare name,
// so each test works in a fresh folder of its own holding only the
// certificate files it names, copied from the shared test certificates. The
// test thread plays the window: it drains "back2main" while it waits,
// collecting the connection statuses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/certs.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/tls_peer.hpp"
#include "worker/socket_thread.hpp"

namespace workertest {

// One frame as the peer received it.
struct Frame {
    std::size_t connection;
    std::string payload;
    std::chrono::steady_clock::time_point arrived;
};

inline const std::string connectionStart = "{\"func\":\"connection_start\"}";
inline const std::string connectionStop = "{\"func\":\"connection_stop\"}";
inline const std::string keepalive = "{\"func\":\"connection_keepalive\"}\n";

class WorkerThreadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the trusted CA into the working folder under these names.
    void TrustAs(std::initializer_list<const char*> names);
    // A peer on 127.0.0.1 with this identity. With answerStop it answers
    // connection_stop, which lets the worker's final flush finish.
    void StartPeer(const testsupport::CertKey& identity, bool answerStop = true);
    // "127.0.0.1:<peer port>".
    std::string PeerServer() const;
    // A worker object whose connection statuses go to `statuses`.
    void MakeWorker();
    // MakeWorker, then Start on `server` with "cacert.pem".
    void StartWorker(const std::string& server);

    // Drains "back2main" into statuses (window side).
    void Drain();
    // Drains while waiting for `condition`; generous bound.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::seconds limit = std::chrono::seconds(90));
    std::vector<Frame> Frames() const;
    // Payloads received on one connection, in order.
    std::vector<std::string> Payloads(std::size_t connection) const;
    // How many logged lines start with `prefix`.
    int LoggedStartingWith(const std::string& prefix) const;

    testsupport::LogCapture log;
    std::unique_ptr<tools::TlsPeer> peer;
    std::unique_ptr<SocketThread> worker;
    // Status texts given to onConnectionStatus, in order.
    std::vector<std::string> statuses;

private:
    std::string previousFolder;
    std::unique_ptr<testsupport::TempDir> workFolder;

    mutable std::mutex mutex;  // guards frames and stopAnswerer: the peer's thread records
    std::vector<Frame> frames;
    tools::TlsPeer* stopAnswerer = nullptr;
};

// Sends one LAN announcement (the text and a NUL) to 239.255.0.1:4520 out of
// the loopback interface with a TTL of 1.
void Announce(const std::string& address);

}  // namespace workertest
