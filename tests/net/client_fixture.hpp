// What the client tests share: a peer serving the shared certificates and
// polling for the texts a recording owner keeps.
#pragma once

#include <memory>

#include "net/ssl_client.hpp"
#include "tests/support/certs.hpp"
#include "tests/support/recording_owner.hpp"
#include "tools/tls_peer.hpp"

namespace nettest {

// A peer serving the trusted localhost certificate.
std::unique_ptr<tools::TlsPeer> StartPeer(const testsupport::CertKey& identity,
                                          bool handshake = true);

// Polls the client (non-blocking) until `owner` holds `count` texts;
// returns whether it did within a generous bound.
bool PollForTexts(SSLclient& client, const testsupport::RecordingOwner& owner, std::size_t count);

}  // namespace nettest
