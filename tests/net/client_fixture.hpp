// What the client tests share: certificates made once per run in a folder
// that becomes the working directory (the client loads its trusted
// certificates by bare file name), a recording owner, and polling helpers.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/client_owner.hpp"
#include "net/ssl_client.hpp"
#include "tests/support/certs.hpp"
#include "tools/tls_peer.hpp"

namespace nettest {

// Made on first use; the working directory is its folder from then on.
const testsupport::TestCertificates& Certs();

// Owns a client in the tests. Like the worker's "back2main" queue, it refuses
// a text that leaves no room for the queue's NUL terminator.
class RecordingOwner : public ClientOwner {
public:
    explicit RecordingOwner(unsigned short port, std::string cert = "cacert.pem",
                            std::string hostName = "127.0.0.1");
    virtual ~RecordingOwner() = default;

    void PostToWindow(const std::string& text) override;
    std::vector<std::string> texts() const;

private:
    mutable std::mutex mutex_;  // the payload-reading test polls on a second thread
    std::vector<std::string> texts_;
};

// A peer serving the trusted localhost certificate.
std::unique_ptr<tools::TlsPeer> StartPeer(const testsupport::CertKey& identity,
                                          bool handshake = true);

// Polls the client (non-blocking) until `owner` holds `count` texts;
// returns whether it did within a generous bound.
bool PollForTexts(SSLclient& client, const RecordingOwner& owner, std::size_t count);

}  // namespace nettest
