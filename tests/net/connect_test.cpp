// How construction ends: the certificate checks, each failure and the one
// text saying why, the 10-second deadline, and a handshake with a TLS server
// nobody here wrote.
#include "net/ssl_client.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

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
        EXPECT_FALSE(log.contains(" failed: no answer within "));
    }
}

// Every way construction fails gives one text that says why, naming the
// server: the thrown error's for the failures before any connect (an unknown
// host, a missing certificate file, given by its full path), else one logged
// line (a rejected certificate with OpenSSL's reason, a refused port, a peer
// that accepts TCP but never answers the handshake). The refused port and the
// silent peer both end at the 10-second deadline. The cases run side by side,
// so the test takes the deadline once.
TEST(SSLclientConnect, EachFailureSaysWhyOnce)
{
    auto silent = nettest::StartPeer(Certificates().server, false);
    auto untrusted = nettest::StartPeer(Certificates().untrusted);
    auto reachable = nettest::StartPeer(Certificates().server);
    const testsupport::RefusedPort refused;
    const std::string folder = std::filesystem::current_path().string();
    struct Case {
        const char* name;
        RecordingOwner owner;
        bool throws;
        std::string why;  // after "Connection to <host>:<port> failed: "
        bool atDeadline;
    };
    Case cases[] = {
        {"unknown host", RecordingOwner(reachable->port(), "cacert.pem", "no-such-host.invalid"), true,
         "cannot resolve \"no-such-host.invalid\" (port \"" + std::to_string(reachable->port()) + "\"): ", false},
        {"missing certificate file", RecordingOwner(reachable->port(), "absent.pem"), true,
         "cannot load trusted certificates from " + folder + "/absent.pem: No such file or directory", false},
        {"untrusted certificate", RecordingOwner(untrusted->port()), false,
         "TLS handshake: certificate verify failed: unable to get local issuer certificate", false},
        {"refused port", RecordingOwner(refused.port()), false, "TCP connect: Connection refused", true},
        {"silent peer", RecordingOwner(silent->port()), false,
         "no answer within 10 seconds (TLS handshake not finished)", true},
    };
    struct Outcome {
        std::string thrown;
        bool connected = false;
        std::chrono::steady_clock::duration took{};
    };
    testsupport::LogCapture log;
    std::vector<std::future<Outcome>> outcomes;
    for (Case& c : cases)
        outcomes.push_back(std::async(std::launch::async, [owner = &c.owner] {
            Outcome outcome;
            const auto start = std::chrono::steady_clock::now();
            try {
                outcome.connected = SSLclient(owner).connected;
            } catch (const std::exception& e) {
                outcome.thrown = e.what();
            }
            outcome.took = std::chrono::steady_clock::now() - start;
            return outcome;
        }));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Outcome outcome = outcomes[i].get();
        EXPECT_FALSE(outcome.connected);
        const std::string head = "Connection to " + c.owner.host + ":" + c.owner.port + " failed: ";
        std::vector<std::string> lines;
        for (const std::string& line : log.lines())
            if (line.rfind(head, 0) == 0)
                lines.push_back(line);
        if (c.throws) {
            EXPECT_EQ(outcome.thrown.substr(0, head.size() + c.why.size()), head + c.why);
            EXPECT_TRUE(lines.empty()) << "a thrown failure is logged by whoever catches it";
        } else {
            EXPECT_EQ(outcome.thrown, "");
            EXPECT_EQ(std::vector<std::string>{head + c.why}, lines);
        }
        if (c.atDeadline) {
            EXPECT_GE(outcome.took, std::chrono::seconds(SSLclient::deadlineSeconds));
        }
    }
    EXPECT_EQ(reachable->connections(), 0u);
    EXPECT_EQ(silent->connections(), 1u);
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
