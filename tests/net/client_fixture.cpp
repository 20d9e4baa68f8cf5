/*
 * Shared helpers for the client tests. A global environment switches into the certificates folder
 * before any test runs. StartPeer copies an identity's certificate and key into a TlsPeer
 * configuration. PollForTexts repeatedly drives a client until its owner has recorded enough
 * texts.
 */
#include "tests/net/client_fixture.hpp"

#include <gtest/gtest.h>

#include "tests/support/wait.hpp"

namespace nettest {

namespace {

// The clients here load their trusted certificates by bare name.
class InCertificatesFolder : public ::testing::Environment {
public:
    void SetUp() override { testsupport::WorkInCertificatesFolder(); }
};

::testing::Environment* const inCertificatesFolder = ::testing::AddGlobalTestEnvironment(new InCertificatesFolder);

}  // namespace

std::unique_ptr<tools::TlsPeer> StartPeer(const testsupport::CertKey& identity, bool handshake)
{
    tools::TlsPeerConfig config;
    config.certFile = identity.cert;
    config.keyFile = identity.key;
    config.handshake = handshake;
    return std::make_unique<tools::TlsPeer>(config);
}

bool PollForTexts(SSLclient& client, const testsupport::RecordingOwner& owner, std::size_t count)
{
    return testsupport::WaitUntil([&] {
        // Polling without blocking lets WaitUntil re-check the count and its own bound on every
        // round.
        client.poll(false);
        return owner.texts().size() >= count;
    });
}

}  // namespace nettest
