#include "tools/session_server.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "net/ssl_client.hpp"
#include "tests/support/recording_owner.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/wait.hpp"
#include "tests/tools/participant.hpp"
#include "tools/refusal.hpp"
#include "tools/stream_chunks.hpp"
#include "worker/protocol.hpp"
#include "worker/stream_request.hpp"
#include "worker/stream_text.hpp"

namespace {

using toolstest::Assemble;
using toolstest::IsCmd;
using toolstest::Participant;
using tools::DataOf;
using tools::Message;
using tools::TextMap;

using testsupport::RecordingOwner;

class SessionServerTest : public ::testing::Test {
protected:
    std::unique_ptr<Participant> join(const std::string& user, bool viewer = false)
    {
        auto participant = std::make_unique<Participant>(server.port());
        EXPECT_EQ(participant->open("s", "pw", user, viewer).status, 0);
        return participant;
    }

    // The last user list among the messages.
    static TextMap LastUsers(const std::vector<Message>& messages)
    {
        for (auto m = messages.rbegin(); m != messages.rend(); ++m)
            if (IsCmd(*m, "users"))
                return m->data.value_or(TextMap{});
        ADD_FAILURE() << "no user list";
        return {};
    }

    static bool Has(const std::vector<Message>& messages, const std::string& cmd)
    {
        return std::any_of(messages.begin(), messages.end(), [&](const Message& m) { return IsCmd(m, cmd); });
    }

    tools::SessionServer server{toolstest::ServerConfig()};
};

// The way into a session: a free name checks 0, the opener owns it, the name
// is then in use, a wrong password is refused with a reason, the right one
// joins; everyone gets the user list on each change, the owner marked
// "(host)". Another name is still free beside it.
TEST_F(SessionServerTest, CheckOpenJoinAndUsers)
{
    Participant alice(server.port());
    alice.request("session_check", "s");
    EXPECT_EQ(alice.reply("session_check").status, 0);
    const Message opened = alice.open("s", "pw", "alice");
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.sessionid, "s");
    EXPECT_FALSE(alice.id.empty());
    EXPECT_EQ(LastUsers(alice.sync()), (TextMap{{alice.id, "alice (host)"}}));

    Participant bob(server.port());
    bob.request("session_check", "s");
    EXPECT_NE(bob.reply("session_check").status, 0);
    const Message refused = bob.open("s", "wrong", "bob");
    EXPECT_EQ(refused.status, tools::refusal::wrongPassword);
    EXPECT_FALSE(refused.err.value_or("").empty());
    ASSERT_EQ(bob.open("s", "pw", "bob").status, 0);
    EXPECT_NE(bob.id, alice.id);

    const TextMap both{{alice.id, "alice (host)"}, {bob.id, "bob"}};
    EXPECT_EQ(LastUsers(bob.sync()), both);
    EXPECT_EQ(LastUsers(alice.sync()), both);

    bob.request("session_check", "other");
    EXPECT_EQ(bob.reply("session_check").status, 0);
}

// A broadcast is relayed to every other participant, viewers included, and
// kept at its position: a provider that joins later is sent the stream as
// kept (here cut back by a chunk at position 5), so its own chunks continue
// it. A viewer may not broadcast.
TEST_F(SessionServerTest, BroadcastRelayedAndKept)
{
    auto owner = join("owner");
    auto provider = join("provider");
    auto viewer = join("viewer", true);

    owner->broadcast("s", 0, "hello world");
    owner->sync();
    EXPECT_EQ(Assemble(provider->sync(), "broadcast"), "hello world");
    EXPECT_EQ(Assemble(viewer->sync(), "broadcast"), "hello world");
    EXPECT_FALSE(Has(owner->sync(), "broadcast")) << "the sender got its own chunk back";

    provider->broadcast("s", 5, "XY");
    provider->sync();
    const auto atOwner = owner->sync();
    ASSERT_TRUE(Has(atOwner, "broadcast"));
    EXPECT_EQ(DataOf(atOwner.back(), "streampos"), "5");

    auto late = join("late");
    EXPECT_EQ(Assemble(late->sync(), "broadcast"), "helloXY");

    viewer->broadcast("s", 7, "no");
    EXPECT_EQ(viewer->refusal("broadcast").status, tools::refusal::notPermitted);
    EXPECT_FALSE(Has(owner->sync(), "broadcast"));
}

// The most 0xFF bytes (whose Base64 holds many "/", each written as two
// characters) that the program puts in one broadcast at `pos`.
std::string LargestFFChunk(std::uint64_t pos)
{
    const std::string all(maxChunkBytes, '\xff');
    return all.substr(0, StreamRequest(u"s", cmds::broadcast, pos).LargestChunk(all));
}

// The program reads at most 65,535 bytes of one frame. The largest chunk of
// 0xFF bytes the program sends grows past that once "status" is added, so the
// server cuts what it relays into smaller chunks: all of them fit and they
// carry the same bytes.
TEST_F(SessionServerTest, RelayedChunksFitTheProgramsFrames)
{
    auto owner = join("owner");
    auto provider = join("provider");
    const std::string bytes = LargestFFChunk(3);
    owner->broadcast("s", 3, bytes);
    owner->sync();

    std::vector<Message> relayed;
    std::size_t count = 0;
    for (std::uint64_t pos = 3; pos < 3 + bytes.size(); ++count) {
        const auto text = provider->tls.receive(std::chrono::seconds(30));
        ASSERT_TRUE(text);
        EXPECT_LE(text->size(), tools::maxProgramFrame);
        const auto message = tools::FromWire(*text);
        ASSERT_TRUE(message);
        if (!IsCmd(*message, "broadcast"))
            continue;
        EXPECT_EQ(DataOf(*message, "streampos"), std::to_string(pos));
        pos += tools::DecodeStream(DataOf(*message, "stream"))->size();
        relayed.push_back(*message);
    }
    EXPECT_GT(relayed.size(), 1u);
    EXPECT_EQ(Assemble(relayed, "broadcast").substr(3), bytes);
}

// The program's own client reads everything the server sends it: the way
// into a session, and a relayed largest chunk of 0xFF bytes within its
// 65,536-byte frame reads.
TEST_F(SessionServerTest, ProgramsClientReadsTheServer)
{
    RecordingOwner owner(server.port(), testsupport::Certificates().trustedCa, "localhost");
    SSLclient client(&owner);
    ASSERT_TRUE(client.connected);
    client.write("{\"func\":\"connection_start\"}");
    client.write("{\"func\":\"session_check\",\"sessionid\":\"s\"}");
    client.write("{\"data\":{\"password\":\"pw\",\"sessionflags\":\"24\",\"username\":\"u\"},"
                 "\"func\":\"session_open\",\"sessionid\":\"s\"}");
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        client.poll(false);
        return owner.texts().size() >= 3;
    }));
    auto provider = join("provider");
    const std::string bytes = LargestFFChunk(0);
    provider->broadcast("s", 0, bytes);
    provider->sync();

    std::vector<Message> messages;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        client.poll(false);
        messages.clear();
        for (const auto& text : owner.texts())
            if (const auto message = tools::FromWire(text))
                messages.push_back(*message);
        return Assemble(messages, "broadcast").size() == bytes.size();
    }));
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[0].func, "connection_start");
    EXPECT_EQ(messages[0].status, 0);
    EXPECT_EQ(messages[1].func, "session_check");
    EXPECT_EQ(messages[1].status, 0);
    EXPECT_EQ(messages[2].func, "session_open");
    EXPECT_EQ(messages[2].status, 0);
    EXPECT_TRUE(Assemble(messages, "broadcast") == bytes);
}

// A "send" goes to one participant only, with licenseid naming the sender:
// without a licenseid it goes to the owner (a viewer's getcache), with one
// to that participant (the owner's replay). An unknown target is refused.
TEST_F(SessionServerTest, SendReachesOneParticipant)
{
    auto owner = join("owner");
    auto provider = join("provider");
    auto viewer = join("viewer", true);

    viewer->request("session_cmd", "s", std::string("send"), TextMap{{"cachepos", "5"}, {"msgtype", "getcache"}});
    viewer->sync();
    const Message asked = owner->nextWhere([](const Message& m) { return IsCmd(m, "send"); });
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.data, (TextMap{{"cachepos", "5"}, {"licenseid", viewer->id}, {"msgtype", "getcache"}}));

    owner->request("session_cmd", "s", std::string("send"),
                   TextMap{{"licenseid", viewer->id}, {"stream", "YWJj"}, {"streampos", "5"}});
    owner->sync();
    const auto atViewer = viewer->sync();
    ASSERT_TRUE(Has(atViewer, "send"));
    EXPECT_EQ(DataOf(atViewer.back(), "licenseid"), owner->id);
    EXPECT_EQ(Assemble(atViewer, "send"), std::string(5, '\0') + "abc");
    EXPECT_FALSE(Has(provider->sync(), "send"));

    owner->request("session_cmd", "s", std::string("send"), TextMap{{"licenseid", "p999"}, {"msgtype", "x"}});
    EXPECT_NE(owner->refusal("send").status, 0);
}

// Only the owner may revoke. The revoked participant is told the session
// ended for it, the others get the shorter list, and it is no member any more.
TEST_F(SessionServerTest, RevokeByOwnerOnly)
{
    auto owner = join("owner");
    auto provider = join("provider");
    auto viewer = join("viewer", true);
    owner->sync();

    provider->request("session_cmd", "s", std::string("revoke"), TextMap{{"licenseid", viewer->id}});
    EXPECT_EQ(provider->refusal("revoke").status, tools::refusal::notPermitted);
    EXPECT_FALSE(Has(owner->sync(), "users"));

    owner->request("session_cmd", "s", std::string("revoke"), TextMap{{"licenseid", viewer->id}});
    owner->sync();
    const Message notice = viewer->nextWhere([](const Message& m) { return m.func == "session_disconnect"; });
    EXPECT_EQ(notice.cmd, "session_disconnect");
    EXPECT_EQ(notice.status, 0);
    EXPECT_EQ(LastUsers(provider->sync()), (TextMap{{owner->id, "owner (host)"}, {provider->id, "provider"}}));

    viewer->request("session_cmd", "s", std::string("send"), TextMap{{"msgtype", "getcache"}});
    EXPECT_NE(viewer->refusal("send").status, 0);
}

// However a participant goes (session_disconnect, connection_stop, or its
// connection simply vanishing), it is removed: when it was a provider the
// others get the new list; when it was the owner they get the
// "session_disconnect" notice and the name is free again.
TEST_F(SessionServerTest, LeavingParticipantsAreCleanedUp)
{
    enum class How { disconnect, stop, vanish };
    for (const bool ownerLeaves : {false, true}) {
        for (const How how : {How::disconnect, How::stop, How::vanish}) {
            SCOPED_TRACE(std::string(ownerLeaves ? "owner" : "provider") + " leaving by " +
                         std::to_string(static_cast<int>(how)));
            auto owner = join("owner");
            auto provider = join("provider");
            Participant& leaving = ownerLeaves ? *owner : *provider;
            Participant& staying = ownerLeaves ? *provider : *owner;
            staying.sync();
            if (how == How::disconnect)
                leaving.request("session_disconnect", "s");
            else if (how == How::stop)
                leaving.request("connection_stop", "");
            else
                leaving.tls.drop();

            if (ownerLeaves) {
                const Message notice = staying.nextWhere([](const Message& m) {
                    return m.func == "session_disconnect";
                });
                EXPECT_EQ(notice.cmd, "session_disconnect");
                EXPECT_EQ(notice.status, 0);
                staying.request("session_check", "s");
                EXPECT_EQ(staying.reply("session_check").status, 0);
            } else {
                const Message users = staying.nextWhere([](const Message& m) { return IsCmd(m, "users"); });
                EXPECT_EQ(users.data, (TextMap{{owner->id, "owner (host)"}}));
                // A fresh session of the same name is not possible while the owner stays.
                staying.request("session_check", "s");
                EXPECT_NE(staying.reply("session_check").status, 0);
            }
            owner.reset();
            provider.reset();
            Participant probe(server.port());
            probe.request("session_check", "s");
            ASSERT_EQ(probe.reply("session_check").status, 0) << "the session outlived its participants";
        }
    }
}

// With an arrivals file the server records, on the clock other programs read
// as steady_clock, each chunk it takes and each getcache request, with their
// positions and decoded lengths; refused chunks and other sends are left out.
TEST(SessionServerArrivals, RecordsChunksAndStreamRequests)
{
    testsupport::TempDir dir;
    tools::SessionServerConfig config = toolstest::ServerConfig();
    config.arrivalsFile = dir.file("arrivals");
    tools::SessionServer server(config);
    Participant owner(server.port());
    ASSERT_EQ(owner.open("s", "pw", "owner").status, 0);
    Participant viewer(server.port());
    ASSERT_EQ(viewer.open("s", "pw", "viewer", true).status, 0);

    const auto now = []() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const std::int64_t before = now();
    owner.broadcast("s", 0, "hello");
    owner.request("session_cmd", "s", std::string("broadcast"), TextMap{{"stream", "!!"}, {"streampos", "5"}});
    owner.sync();
    viewer.request("session_cmd", "s", std::string("send"), TextMap{{"cachepos", "3"}, {"msgtype", "getcache"}});
    viewer.request("session_cmd", "s", std::string("send"), TextMap{{"msgtype", "other"}});
    viewer.sync();
    owner.request("session_cmd", "s", std::string("send"),
                  TextMap{{"licenseid", viewer.id}, {"stream", "YWJj"}, {"streampos", "3"}});
    owner.sync();
    const std::int64_t after = now();

    std::ifstream in(config.arrivalsFile);
    struct Line {
        std::int64_t time;
        std::string cmd;
        std::uint64_t pos;
        std::size_t length;
    };
    std::vector<Line> lines;
    Line line;
    while (in >> line.time >> line.cmd >> line.pos >> line.length)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::tuple<std::string, std::uint64_t, std::size_t>> expected{
        {"broadcast", 0, 5}, {"getcache", 3, 0}, {"send", 3, 3}};
    std::int64_t last = before;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::make_tuple(lines[i].cmd, lines[i].pos, lines[i].length), expected[i]) << "line " << i;
        EXPECT_GE(lines[i].time, last) << "line " << i;
        last = lines[i].time;
    }
    EXPECT_LE(last, after);
}

}  // namespace
