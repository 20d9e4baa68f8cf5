#include "tools/session_server.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "net/ssl_client.hpp"
#include "tests/support/recording_owner.hpp"
#include "tests/support/wait.hpp"
#include "tests/tools/participant.hpp"
#include "tests/tools/running_viewer.hpp"
#include "tools/netstring.hpp"
#include "tools/stream_chunks.hpp"
#include "worker/stream_text.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;
using toolstest::IsCmd;
using toolstest::Participant;
using tools::Message;
using tools::TextMap;

// A client that breaks the rules: a raw TLS connection from a loopback
// address of its choice that writes whatever bytes it is given and reads
// nothing unless asked to. It does not check the server's certificate.
class Hostile {
public:
    Hostile(unsigned short port, const std::string& from, int receiveBuffer = 0)
        : context_(asio::ssl::context::tls_client), stream_(io_, context_)
    {
        auto& socket = stream_.lowest_layer();
        socket.open(tcp::v4());
        // A small window keeps the kernel from taking much of what the
        // server sends a client that does not read.
        if (receiveBuffer > 0)
            socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
        socket.bind(tcp::endpoint(asio::ip::make_address(from), 0));
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        stream_.set_verify_mode(asio::ssl::verify_none);
        boost::system::error_code error = asio::error::timed_out;
        stream_.async_handshake(asio::ssl::stream_base::client,
                                [&](const boost::system::error_code& result) { error = result; });
        run(30s);
        handshaken = !error;
    }

    // Writes `bytes` through TLS; false once the connection is gone.
    bool write(const std::string& bytes)
    {
        boost::system::error_code error = asio::error::timed_out;
        asio::async_write(stream_, asio::buffer(bytes),
                          [&](const boost::system::error_code& result, std::size_t) { error = result; });
        run(30s);
        return !error;
    }

    void frame(const std::string& payload) { write(tools::EncodeFrame(payload)); }

    // Whether the server ends the connection within `limit`; what it sends
    // meanwhile is read and dropped.
    bool endedByServer(std::chrono::seconds limit = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        boost::system::error_code error;
        while (!error && std::chrono::steady_clock::now() < end) {
            bool done = false;
            stream_.async_read_some(asio::buffer(buffer_),
                                    [&](const boost::system::error_code& result, std::size_t) {
                                        error = result;
                                        done = true;
                                    });
            run(std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now()) + 1s);
            if (!done)
                return false;
        }
        return static_cast<bool>(error);
    }

    bool handshaken = false;

private:
    // Runs the one outstanding operation to its end, or cuts the connection
    // when it takes longer than `limit`, so nothing runs on after the call.
    void run(std::chrono::seconds limit)
    {
        io_.restart();
        io_.run_for(limit);
        if (!io_.stopped()) {
            boost::system::error_code ignored;
            stream_.lowest_layer().close(ignored);
            io_.restart();
            io_.run_for(5s);
        }
    }

    asio::io_context io_;
    asio::ssl::context context_;
    asio::ssl::stream<tcp::socket> stream_;
    std::array<char, 4096> buffer_{};
};

// The relay whose session must go on through the attack: the program's own
// TLS client on a thread of its own, opening session "s" and, once a viewer
// has joined, broadcasting a steady stream of chunks with a keepalive now
// and then, as the program's input pump and worker do.
class Relay {
public:
    explicit Relay(unsigned short port)
    {
        owner_.host = "localhost";
        owner_.port = std::to_string(port);
        owner_.certFile = testsupport::Certificates().trustedCa;
        thread_ = std::thread([this] { run(); });
    }
    ~Relay() { finish(); }

    // Ends the broadcasts and the connection; returns the stream sent.
    const std::string& finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return sent_;
    }

    bool connected() const { return connected_; }
    const std::vector<TextMap>& userLists() const { return userLists_; }

private:
    void run()
    {
        SSLclient client(&owner_);
        connected_ = client.connected.load();
        client.write(tools::Compose("connection_start", ""));
        client.write(tools::Compose("session_open", "s", std::nullopt,
                                    TextMap{{"password", "pw"}, {"sessionflags", "24"}, {"username", "relay"}}));
        std::mt19937 random(7);
        std::size_t taken = 0;
        auto keptAliveAt = std::chrono::steady_clock::now();
        // Bounded by the stop, which every test gives within its own bounds.
        while (!stop_ && client.connected) {
            for (int i = 0; i < 200; ++i)
                client.poll(false);
            const std::vector<std::string> texts = owner_.texts();
            for (; taken < texts.size(); ++taken)
                if (const auto message = tools::FromWire(texts[taken]); message && IsCmd(*message, "users"))
                    userLists_.push_back(message->data.value_or(TextMap{}));
            if (std::chrono::steady_clock::now() - keptAliveAt > 500ms) {
                client.write("{\"func\":\"connection_keepalive\"}\n");
                keptAliveAt = std::chrono::steady_clock::now();
            }
            if (userLists_.empty() || userLists_.back().size() < 2) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            std::string chunk(4096, '\0');
            for (auto& byte : chunk)
                byte = static_cast<char>(random());
            client.write(tools::Compose("session_cmd", "s", std::string("broadcast"),
                                        TextMap{{"stream", tools::EncodeStream(chunk)},
                                                {"streampos", std::to_string(sent_.size())}}));
            sent_ += chunk;
            std::this_thread::sleep_for(20ms);
        }
        // Writes go out in a later poll: send the last chunk.
        for (int i = 0; i < 10; ++i)
            client.poll(false);
        connected_ = client.connected.load();
    }

    testsupport::RecordingOwner owner_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::string sent_;                // relay thread until finish()
    std::vector<TextMap> userLists_;  // relay thread until finish()
    std::thread thread_;
};

class ServerLimitsTest : public ::testing::Test {
protected:
    // Limits small enough for the attacks to meet them soon; the relay and
    // the viewer keep alive every 500 ms, well inside the idle limit.
    static tools::SessionServerConfig Config()
    {
        tools::SessionServerConfig config = toolstest::ServerConfig();
        // Longer than the 30 s one operation of a hostile client may hold
        // up the test thread: the flooder, served by that same thread, must
        // not be cut as silent meanwhile; and far longer than the relay's
        // and viewer's keepalive period.
        config.limits.idle = 40s;
        config.limits.maxQueued = 256 * 1024;
        config.maxConnections = 12;
        config.maxPerAddress = 6;
        return config;
    }

    // What the server holds stays within its bounds: per connection, one
    // partial frame (header, payload, comma) and the queued output.
    void expectBounded()
    {
        const auto load = server.load();
        const std::size_t perConnection = config.limits.maxQueued + tools::FrameDecoder::protocolPayload +
                                          tools::FrameDecoder::maxLengthDigits + 2;
        EXPECT_LE(load.heldBytes, load.connections * perConnection) << "over " << load.connections << " connections";
    }

    // Waits until the server holds `count` connections.
    bool awaitConnections(std::size_t count)
    {
        return testsupport::WaitUntil([&] { return server.load().connections == count; }, 60s, 20ms);
    }

    const tools::SessionServerConfig config = Config();
    tools::SessionServer server{config};
};

// Writes next(0), next(1), ... a little apart until the server cuts the
// connection; false when it is still open after `rounds` writes.
bool CutWhileWriting(Hostile& client, const std::function<std::string(int)>& next, int rounds = 300)
{
    for (int i = 0; i < rounds; ++i) {
        if (!client.write(next(i)))
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// A whole frame with an announced length of `length`, then keepalives: a
// server that took the frame would stay open for as long as they come.
std::function<std::string(int)> OversizedThenKeepalives(std::size_t length)
{
    return [length](int i) {
        return i == 0 ? std::to_string(length) + ":" + std::string(length, 'a') + ","
                      : tools::EncodeFrame(tools::Compose("connection_keepalive", ""));
    };
}

// A relay and a viewer keep their session, byte for byte and without being
// dropped, while hostile clients come and go beside them; each of those is
// cut or refused by one of the server's bounds, and what the server holds
// stays within them throughout.
TEST_F(ServerLimitsTest, HostileClientsAreCutWhileTheSessionGoesOn)
{
    Relay relay(server.port());
    tools::ViewerConfig viewerConfig;
    viewerConfig.port = std::to_string(server.port());
    viewerConfig.caFile = testsupport::Certificates().trustedCa;
    viewerConfig.session = "s";
    viewerConfig.password = "pw";
    viewerConfig.joinWait = 30s;
    viewerConfig.keepalive = 500ms;
    toolstest::RunningViewer viewer(viewerConfig);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !viewer.output().empty(); }, 60s, 20ms));

    struct Attack {
        const char* name;
        std::function<void()> run;
    };
    const unsigned short port = server.port();
    const Attack attacks[] = {
        {"a length far above the protocol's frame",
         [&] {
             Hostile client(port, "127.0.0.2");
             ASSERT_TRUE(client.handshaken);
             EXPECT_TRUE(CutWhileWriting(client, OversizedThenKeepalives(4000000)));
         }},
        {"one byte past the protocol's frame",
         [&] {
             Hostile client(port, "127.0.0.2");
             ASSERT_TRUE(client.handshaken);
             EXPECT_TRUE(CutWhileWriting(client, OversizedThenKeepalives(tools::FrameDecoder::protocolPayload + 1)));
         }},
        {"a frame trickled byte by byte that never completes",
         [&] {
             Hostile client(port, "127.0.0.2");
             ASSERT_TRUE(client.handshaken);
             const std::string frame = "65536:{" + std::string(1000, ' ');
             EXPECT_TRUE(CutWhileWriting(client, [&](int i) { return std::string(1, frame[i % frame.size()]); }, 900));
         }},
        {"silent after the handshake",
         [&] {
             Hostile client(port, "127.0.0.2");
             ASSERT_TRUE(client.handshaken);
             EXPECT_TRUE(client.endedByServer());
         }},
        {"a reader that never reads, in a flooded session",
         [&] {
             Participant flooder(port);
             ASSERT_EQ(flooder.open("flood", "pw", "flooder").status, 0);
             Hostile reader(port, "127.0.0.2", 4096);
             ASSERT_TRUE(reader.handshaken);
             reader.frame(tools::Compose("connection_start", ""));
             reader.frame(tools::Compose("session_open", "flood", std::nullopt,
                                         TextMap{{"password", "pw"}, {"role", "viewer"}, {"username", "r"}}));
             auto members = [&] {
                 const auto messages = flooder.sync();
                 std::size_t count = 0;
                 for (const auto& m : messages)
                     if (IsCmd(m, "users"))
                         count = m.data->size();
                 return count;
             };
             ASSERT_TRUE(testsupport::WaitUntil([&] { return members() == 2; }, 60s, 50ms));
             // The reader keeps alive, so only the output bound can cut it.
             // At most 1,024 chunks (32 MiB); it is cut long before.
             const std::string chunk(maxChunkBytes, 'x');
             bool cut = false;
             for (int i = 0; i < 1024 && !cut; ++i) {
                 flooder.broadcast("flood", 0, chunk);
                 reader.frame(tools::Compose("connection_keepalive", ""));
                 if (i % 8 == 7) {
                     expectBounded();
                     cut = members() == 1;
                 }
             }
             EXPECT_TRUE(cut) << "the reader was never cut";
         }},
        {"more connections from one address than allowed",
         [&] {
             std::vector<std::unique_ptr<Hostile>> held;
             for (std::size_t i = 0; i < config.maxPerAddress; ++i) {
                 held.push_back(std::make_unique<Hostile>(port, "127.0.0.3"));
                 ASSERT_TRUE(held.back()->handshaken);
             }
             EXPECT_FALSE(Hostile(port, "127.0.0.3").handshaken);
             EXPECT_TRUE(Hostile(port, "127.0.0.4").handshaken) << "another address was refused";
             held.pop_back();
             ASSERT_TRUE(awaitConnections(2 + held.size()));
             EXPECT_TRUE(Hostile(port, "127.0.0.3").handshaken) << "a freed place was not taken again";
         }},
        {"more connections in total than allowed",
         [&] {
             std::vector<std::unique_ptr<Hostile>> held;
             const std::size_t present = server.load().connections;
             for (std::size_t i = present; i < config.maxConnections; ++i) {
                 held.push_back(std::make_unique<Hostile>(port, "127.0.1." + std::to_string(i)));
                 ASSERT_TRUE(held.back()->handshaken);
             }
             EXPECT_FALSE(Hostile(port, "127.0.2.1").handshaken);
             held.pop_back();
             ASSERT_TRUE(awaitConnections(config.maxConnections - 1));
             EXPECT_TRUE(Hostile(port, "127.0.2.1").handshaken) << "a freed place was not taken again";
         }},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        // The attacks before have been cleared away: only the relay and the viewer remain.
        ASSERT_TRUE(awaitConnections(2));
        attack.run();
        expectBounded();
    }

    const std::string sent = relay.finish();
    EXPECT_TRUE(relay.connected()) << "the relay was dropped";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return viewer.output().size() >= sent.size(); }, 60s, 20ms))
        << "the viewer has " << viewer.output().size() << " of " << sent.size() << " bytes; " << relay.userLists().size()
        << " user lists";
    EXPECT_TRUE(viewer.output() == sent) << "the viewer's " << viewer.output().size() << " bytes differ";
    // One user list with both of them, never a later one: the viewer never left.
    ASSERT_FALSE(relay.userLists().empty());
    EXPECT_EQ(relay.userLists().back().size(), 2u);
    EXPECT_EQ(relay.userLists().size(), 2u) << "the session's members changed";
}

// A provider that joins a session whose kept stream is several times the
// output bound still gets all of it, then the live chunks: the replay is made
// as the provider takes it, so it never fills the queue.
TEST_F(ServerLimitsTest, ReplayLargerThanTheOutputBound)
{
    std::string early(4 * config.limits.maxQueued, '\0');
    std::mt19937 random(3);
    for (auto& byte : early)
        byte = static_cast<char>(random());
    Participant owner(server.port());
    ASSERT_EQ(owner.open("s", "pw", "owner").status, 0);
    for (std::size_t pos = 0; pos < early.size(); pos += maxChunkBytes)
        owner.broadcast("s", pos, early.substr(pos, maxChunkBytes));
    owner.sync();

    Participant provider(server.port());
    ASSERT_EQ(provider.open("s", "pw", "provider").status, 0);
    expectBounded();
    owner.broadcast("s", early.size(), "live");
    owner.sync();
    const auto received = provider.sync();
    EXPECT_TRUE(toolstest::Assemble(received, "broadcast") == early + "live");
    EXPECT_TRUE(IsCmd(received.back(), "broadcast")) << "the live chunk came before the replay's end";
}

}  // namespace
