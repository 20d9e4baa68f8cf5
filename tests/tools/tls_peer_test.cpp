/*
 * Runs a TLS peer that answers connection_start with a set status, connects a client once while it
 * answers and once after it stops, and checks the peer's recorded frames, the client's replies and
 * the connection count.
 */
#include "tools/tls_peer.hpp"

#include <string>

#include <gtest/gtest.h>

#include "net/ssl_client.hpp"
#include "tests/support/recording_owner.hpp"
#include "tests/support/wait.hpp"
#include "tests/tools/participant.hpp"

// The peer answers each connection_start with the status it was given, stops
// answering when told, and numbers connections in order of arrival.
TEST(TlsPeer, AnswersConnectionStartAsConfigured)
{
    const testsupport::TestCertificates& certs = testsupport::Certificates();
    tools::TlsPeerConfig config;
    config.certFile = certs.server.cert;
    config.keyFile = certs.server.key;
    tools::TlsPeer peer(config);
    // The status 1 set here is the one expected back in the reply text below.
    peer.answerStart(1);

    testsupport::RecordingOwner owner(peer.port(), certs.trustedCa);
    for (bool answering : {true, false}) {
        SCOPED_TRACE(answering ? "answering" : "silent");
        if (!answering)
            peer.stopAnswering();
        // Cleared on each pass so texts() holds only this connection's replies.
        owner.clear();
        SSLclient client(&owner);
        ASSERT_TRUE(client.connected);
        client.write("{\"func\":\"connection_start\"}");
        client.write("{\"func\":\"session_check\"}");
        const std::size_t index = peer.connections() - 1;
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            client.poll(false);
            return peer.frames(index).size() == 2 && owner.texts().size() == (answering ? 1u : 0u);
        }));
        // Extra polls give a late or unwanted reply time to arrive before the exact comparison, so
        // the silent pass really checks for no reply.
        for (int pass = 0; pass < 20; ++pass)
            client.poll(false);
        EXPECT_EQ(owner.texts(), answering ? std::vector<std::string>{"{\"func\":\"connection_start\",\"status\":1}"}
                                         : std::vector<std::string>{});
        EXPECT_EQ(peer.frameError(index), "");
    }
    // One connection per pass.
    EXPECT_EQ(peer.connections(), 2u);
}
