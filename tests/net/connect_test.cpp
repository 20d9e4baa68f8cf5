// How construction ends: the certificate checks, failures that throw, the
// 10-second deadline, and a handshake with a TLS server nobody here wrote.
#include "net/ssl_client.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/net/client_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/refused_port.hpp"
#include "tests/support/wait.hpp"

using testsupport::Certificates;
using testsupport::RecordingOwner;
using testsupport::WaitUntil;

// A server certificate from a CA outside the trusted file fails the handshake
// at once (not at the deadline); one for another host name, signed by the
// trusted CA, passes: the host name is not checked.
TEST(SSLclientConnect, ChainDecidesNotHostName)
{
    struct Case {
        const char* name;
        testsupport::CertKey identity;
        bool accepted;
    };
    for (const Case& c : {Case{"untrusted CA", Certificates().untrusted, false},
                          Case{"other host name", Certificates().otherHost, true}}) {
        SCOPED_TRACE(c.name);
        auto peer = nettest::StartPeer(c.identity);
        RecordingOwner owner(peer->port());
        testsupport::LogCapture log;
        SSLclient client(&owner);
        EXPECT_EQ(client.connected, c.accepted);
        EXPECT_TRUE(log.contains("timer canceled at "));
        EXPECT_FALSE(log.contains("socket timeout at "));
    }
}

// Failures before any connect is tried throw: an unknown host, and a missing
// certificate file.
TEST(SSLclientConnect, ThrowsForUnknownHostAndMissingCertificates)
{
    auto peer = nettest::StartPeer(Certificates().server);
    RecordingOwner unknownHost(peer->port(), "cacert.pem", "no-such-host.invalid");
    EXPECT_THROW(SSLclient{&unknownHost}, std::exception);
    RecordingOwner missingFile(peer->port(), "absent.pem");
    EXPECT_THROW(SSLclient{&missingFile}, std::exception);
    EXPECT_EQ(peer->connections(), 0u);
}

// A peer that accepts TCP but never answers the handshake, and a refused
// port, both end at the 10-second deadline with connected false. The two run
// side by side so the test takes the deadline once.
TEST(SSLclientConnect, SilentPeerAndRefusedPortEndAtTheDeadline)
{
    auto silent = nettest::StartPeer(Certificates().server, false);
    RecordingOwner silentOwner(silent->port());
    const testsupport::RefusedPort refused;
    RecordingOwner refusedOwner(refused.port());
    testsupport::LogCapture log;
    auto connect = [](RecordingOwner* owner) { return SSLclient(owner).connected.load(); };
    auto silentResult = std::async(std::launch::async, connect, &silentOwner);
    auto refusedResult = std::async(std::launch::async, connect, &refusedOwner);
    EXPECT_FALSE(silentResult.get());
    EXPECT_FALSE(refusedResult.get());
    EXPECT_EQ(silent->connections(), 1u);
    EXPECT_EQ(log.count("Connection refused"), 1);
    int timeouts = 0;
    for (const auto& line : log.lines())
        timeouts += line.rfind("socket timeout at ", 0) == 0;
    EXPECT_EQ(timeouts, 2);
}

namespace {

// `openssl s_server` on a loopback port it picks itself (so no other test can
// take the port between a choice and the bind), fed through a pipe and writing
// to a file; ended by its process id.
class OpensslServer {
public:
    explicit OpensslServer(const testsupport::CertKey& identity)
        : output_(identity.cert + ".s_server.out")
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeEnds[0], 0);
            const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            close(pipeEnds[1]);
            execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                   identity.cert.c_str(), "-key", identity.key.c_str(), "-naccept", "1",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[0]);
        input_ = pipeEnds[1];
    }
    ~OpensslServer()
    {
        close(input_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string output() const
    {
        std::ifstream in(output_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The port from the line "ACCEPT 127.0.0.1:<port>" that the server prints
    // once it listens; 0 while it has not.
    unsigned short port() const
    {
        const std::string text = output();
        const std::string prefix = "ACCEPT 127.0.0.1:";
        const std::size_t at = text.find(prefix);
        const std::size_t end = text.find('\n', at);
        if (at == std::string::npos || end == std::string::npos)
            return 0;
        return static_cast<unsigned short>(std::stoul(text.substr(at + prefix.size(), end - at - prefix.size())));
    }
    void send(const std::string& bytes) const
    {
        ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

private:
    std::string output_;
    pid_t pid_ = -1;
    int input_ = -1;
};

}  // namespace

// One handshake and one frame each way with OpenSSL's own test server.
TEST(SSLclientConnect, TalksToOpensslServer)
{
    OpensslServer server(Certificates().server);
    ASSERT_TRUE(WaitUntil([&] { return server.port() != 0; }));

    RecordingOwner owner(server.port());
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    client.write("{\"func\":\"connection_start\"}");
    ASSERT_TRUE(WaitUntil([&] {
        client.poll(false);
        return server.output().find("27:{\"func\":\"connection_start\"},") != std::string::npos;
    }));
    server.send("9:{\"a\":\"b\"},");
    ASSERT_TRUE(nettest::PollForTexts(client, owner, 1));
    EXPECT_EQ(owner.texts()[0], "{\"a\":\"b\"}");
}
