// The input pump, the stream replays it shares the queue with, and chunks of
// the stream received from the server; the test acts as the worker.
#include "app/veltrop_dlg.hpp"

#include "res/resource.hpp"
#include "tests/app/window_fixture.hpp"
#include "tests/support/file_limits.hpp"
#include "tests/support/log_capture.hpp"
#include "worker/stream_text.hpp"
#include "worker/text_queue.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

using apptest::Request;
using ui::HeadlessWindow;

class PumpTest : public apptest::WindowTest {
protected:
    // The stream cache holds 64 KiB in memory, so every replay here also
    // reads from its file and across the boundary.
    void SetUp() override
    {
        WindowTest::SetUp();
        options.cacheLimits = {64 << 10, 16 << 10};
    }

    // Bytes that differ from chunk to chunk, so a misplaced chunk shows.
    static std::string Pattern(std::size_t size, unsigned seed = 1)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 32768 + seed) % 251);
        return bytes;
    }

    // Checks that the requests carry consecutive positions from `from` and
    // together the bytes `expected`, each within a queue message.
    static void ExpectStream(const std::vector<Request>& requests, long long from, const std::string& expected)
    {
        std::string joined;
        for (const Request& r : requests) {
            EXPECT_LE(r.text.size(), maxQueueText);
            EXPECT_LE(r.stream().size(), maxChunkBytes);
            EXPECT_EQ(from + static_cast<long long>(joined.size()), r.streampos());
            joined += r.stream();
        }
        EXPECT_TRUE(joined == expected) << joined.size() << " bytes instead of " << expected.size();
    }

    void Getcache(HeadlessWindow& w, const std::string& sender, const std::string& cachepos)
    {
        Reply(w, R"({"func":"session_cmd","cmd":"send","status":0,"sessionid":"S","data":{"msgtype":"getcache","licenseid":")" +
                     sender + R"(","cachepos":")" + cachepos + R"("}})");
    }

    void Broadcast(HeadlessWindow& w, const std::string& data)
    {
        Reply(w, R"({"func":"session_cmd","cmd":"broadcast","status":0,"sessionid":"S","data":{)" + data + "}}");
    }

    std::string CacheFolder() const { return cacheHome.path() + "/veltrop"; }
};

// Two full chunks and 100 bytes more go out as three "broadcast" commands at
// the positions that continue the cache; both counters follow.
TEST_F(PumpTest, ChunksContinueTheCache)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        SetCache(std::string(10, 'c'));
        const std::string bytes = Pattern(2 * 32768 + 100);
        Append(input, bytes);
        w.fireTimer(1);
        const std::vector<Request> requests = TakeRequests();
        ASSERT_EQ(3u, requests.size());
        for (const Request& r : requests) {
            EXPECT_EQ("broadcast", r.cmd);
            EXPECT_EQ("S", r.sessionid);
        }
        EXPECT_EQ(32768u, requests[0].stream().size());
        EXPECT_EQ(32768u, requests[1].stream().size());
        EXPECT_EQ(100u, requests[2].stream().size());
        ExpectStream(requests, 10, bytes);
        EXPECT_EQ("65636", w.text(IDC_BYTES_RECEIVED));
        EXPECT_EQ("65646", w.text(IDC_TRANSFERRED));
        EXPECT_EQ(std::string(10, 'c') + bytes, Cache());

        // An empty tick only refreshes the bytes-received counter.
        w.setText(IDC_BYTES_RECEIVED, "");
        w.fireTimer(1);
        EXPECT_EQ("65636", w.text(IDC_BYTES_RECEIVED));
        EXPECT_TRUE(TakeRequests().empty());
    });
}

// Without a connection the input is not read; it is once the link is back.
TEST_F(PumpTest, NothingIsReadWhileDisconnected)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        worker().connected = false;
        Append(input, "hello");
        w.fireTimer(1);
        EXPECT_EQ("", w.text(IDC_BYTES_RECEIVED));
        EXPECT_EQ(0, dlg().m_nBytesReceived);
        worker().connected = true;
        w.fireTimer(1);
        EXPECT_EQ("5", w.text(IDC_BYTES_RECEIVED));
        ExpectStream(TakeRequests(), 0, "hello");
    });
}

// With 128 requests waiting the tick sends nothing and the bytes wait; each
// freed slot takes one chunk, in order.
TEST_F(PumpTest, BacksOffWhileTheQueueIsFull)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        for (std::size_t i = 0; i < TextQueue::capacity; ++i)
            ASSERT_TRUE(worker().SendToWorker("{}"));
        const std::string bytes = Pattern(3 * 32768);
        Append(input, bytes);
        w.fireTimer(1);
        EXPECT_EQ(TextQueue::capacity, worker().QueuedRequests());
        EXPECT_EQ(bytes.size(), dlg().m_strPending.size());
        EXPECT_EQ("98304", w.text(IDC_BYTES_RECEIVED));
        EXPECT_EQ("", w.text(IDC_TRANSFERRED));

        std::string text;
        ASSERT_TRUE(worker().TakeRequest(text));
        w.fireTimer(1);
        EXPECT_EQ(TextQueue::capacity, worker().QueuedRequests());
        EXPECT_EQ("32768", w.text(IDC_TRANSFERRED));

        std::vector<Request> requests = TakeRequests();
        requests.erase(requests.begin(), requests.end() - 1);  // the fillers
        w.fireTimer(1);
        const std::vector<Request> rest = TakeRequests();
        requests.insert(requests.end(), rest.begin(), rest.end());
        ExpectStream(requests, 0, bytes);
    });
}

// Input of 0xFF bytes, whose stream text is mostly escaped slashes, goes out
// in smaller chunks that each fit a queue message, whole and in order.
TEST_F(PumpTest, ChunksShrinkToFitAQueueMessage)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        const std::string bytes(100000, '\xff');
        Append(input, bytes);
        w.fireTimer(1);
        const std::vector<Request> requests = TakeRequests();
        EXPECT_GE(requests.size(), 4u);
        ExpectStream(requests, 0, bytes);
    });
}

// A getcache from the session owner is answered with "broadcast", from
// anyone else with "send" to that participant, in chunks from cachepos; a
// position at or past the end, or a negative one, gives nothing.
TEST_F(PumpTest, GetcacheReplays)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        settings.m_strJobname = "S";
        const std::string cache = Pattern(2 * 32768 + 100);
        SetCache(cache);

        Getcache(w, "SESSION_OWNER", "0");
        std::vector<Request> requests = TakeRequests();
        ASSERT_EQ(3u, requests.size());
        for (const Request& r : requests) {
            EXPECT_EQ("broadcast", r.cmd);
            EXPECT_EQ(0u, r.data.count("licenseid"));
        }
        EXPECT_EQ(100u, requests[2].stream().size());
        ExpectStream(requests, 0, cache);

        Getcache(w, "p7", "0");
        requests = TakeRequests();
        ASSERT_EQ(3u, requests.size());
        for (const Request& r : requests) {
            EXPECT_EQ("send", r.cmd);
            EXPECT_EQ("p7", r.data.at("licenseid"));
        }
        ExpectStream(requests, 0, cache);

        Getcache(w, "p7", "40000");
        ExpectStream(TakeRequests(), 40000, cache.substr(40000));
        for (const char* position : {"65636", "99999999", "-5"}) {
            Getcache(w, "p7", position);
            EXPECT_TRUE(TakeRequests().empty()) << position;
        }
        Reply(w, R"({"func":"session_cmd","cmd":"send","status":0,"data":{"msgtype":"other","licenseid":"p7"}})");
        EXPECT_TRUE(TakeRequests().empty());
    });
}

// A replay of 10 MB is paced: it never holds more than the replay limit in
// the background lane, goes on at each tick where it stopped, live input read
// at a tick goes ahead of every replay request still queued, and the replay
// arrives complete and in order.
TEST_F(PumpTest, LongReplayIsPacedAndComplete)
{
    using Lane = TextQueue::Lane;
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        const std::string cache = Pattern(10 << 20, 7);
        SetCache(cache);

        Getcache(w, "p7", "0");
        EXPECT_EQ(CVeltropDlg::kReplayQueueLimit, worker().QueuedRequests(Lane::background));
        EXPECT_EQ(CVeltropDlg::kReplayQueueLimit, worker().QueuedRequests());
        // The worker forwards some of them before the tick that finds input.
        std::vector<Request> replay;
        std::string text;
        for (std::size_t i = 0; i < 25 && worker().TakeRequest(text); ++i)
            replay.push_back(apptest::ParseRequest(text));
        Append(input, "live");
        w.fireTimer(1);

        EXPECT_EQ(CVeltropDlg::kReplayQueueLimit, worker().QueuedRequests(Lane::background));
        std::vector<Request> queued = TakeRequests();
        ASSERT_EQ(CVeltropDlg::kReplayQueueLimit + 1, queued.size());
        EXPECT_EQ("broadcast", queued[0].cmd);
        EXPECT_EQ("live", queued[0].stream());
        EXPECT_EQ(static_cast<long long>(cache.size()), queued[0].streampos());
        for (std::size_t i = 1; i < queued.size(); ++i) {
            EXPECT_EQ("send", queued[i].cmd);
            replay.push_back(std::move(queued[i]));
        }

        for (int tick = 0; tick < 1000; ++tick) {
            w.fireTimer(1);
            EXPECT_LE(worker().QueuedRequests(), CVeltropDlg::kReplayQueueLimit);
            const std::vector<Request> batch = TakeRequests();
            if (batch.empty())
                break;
            replay.insert(replay.end(), batch.begin(), batch.end());
        }
        ExpectStream(replay, 0, cache);
    });
}

// The 128 places cover both lanes: a replay takes only the places other
// requests leave, and the input pump may fill what the replay left.
TEST_F(PumpTest, ReplaysShareTheQueueBound)
{
    using Lane = TextQueue::Lane;
    testsupport::LogCapture log;
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        SetCache(Pattern(4 << 20, 3));
        const std::size_t fillers = TextQueue::capacity - 8;
        for (std::size_t i = 0; i < fillers; ++i)
            ASSERT_TRUE(worker().SendToWorker("{}"));
        Getcache(w, "p7", "0");
        EXPECT_EQ(TextQueue::capacity, worker().QueuedRequests());
        EXPECT_EQ(8u, worker().QueuedRequests(Lane::background));
        EXPECT_FALSE(log.contains("send buffer full"));

        // The worker takes the fillers; the next tick brings the replay up to
        // its limit, and live input (a tick reads at most 1 MiB, 32 chunks)
        // takes the places beyond it.
        std::string text;
        for (std::size_t i = 0; i < fillers; ++i)
            ASSERT_TRUE(worker().TakeRequest(text));
        Append(input, Pattern(100 * 32768, 4));
        w.fireTimer(1);
        w.fireTimer(1);
        EXPECT_EQ(TextQueue::capacity, worker().QueuedRequests());
        EXPECT_EQ(CVeltropDlg::kReplayQueueLimit, worker().QueuedRequests(Lane::background));
    });
}

// Stop and Start drop the replays still pending and their queued requests:
// none reaches the server after the disconnect or in the new session, nor do
// later ticks send any.
TEST_F(PumpTest, StopAndStartDropQueuedReplays)
{
    testsupport::LogCapture log;
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        struct Case {
            const char* command;
            std::function<void()> press;
            const char* request;
        };
        for (const Case& c : {Case{"Stop", [&] { w.click(IDC_STOP); }, "session_disconnect"},
                              Case{"Start", [&] { StartWithFile(w, input); }, "session_check"}}) {
            SetCache(Pattern(4 << 20, 5));
            Getcache(w, "p7", "0");
            Getcache(w, "SESSION_OWNER", "0");
            ASSERT_EQ(CVeltropDlg::kReplayQueueLimit, worker().QueuedRequests()) << c.command;
            c.press();
            std::vector<Request> requests = TakeRequests();
            ASSERT_EQ(1u, requests.size()) << c.command;
            EXPECT_EQ(c.request, requests[0].func) << c.command;
            w.fireTimer(1);
            EXPECT_TRUE(TakeRequests().empty()) << c.command;
        }
        EXPECT_EQ(2, log.count("Stream replays dropped: 2 pending, 64 requests queued"));
    });
}

// Remove revokes a participant ahead of every queued replay request and
// ends what was still to be replayed to them; other replays go on in full.
TEST_F(PumpTest, RemoveEndsTheParticipantsReplay)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        const std::string cache = Pattern(4 << 20, 11);
        SetCache(cache);
        Reply(w, R"({"func":"session_cmd","cmd":"users","status":0,"data":{"p7":"seven","p8":"eight"}})");
        Getcache(w, "p7", "0");
        Getcache(w, "p8", "0");
        w.select(IDC_USERS, 0);
        w.click(IDC_REMOVE);

        std::map<std::string, std::vector<Request>> sent;
        std::vector<Request> requests = TakeRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ("revoke", requests[0].cmd);
        for (int tick = 0; tick < 100 && !requests.empty(); ++tick) {
            for (Request& r : requests)
                if (r.cmd == "send")
                    sent[r.data.at("licenseid")].push_back(std::move(r));
            w.fireTimer(1);
            requests = TakeRequests();
        }
        ASSERT_EQ(CVeltropDlg::kReplayQueueLimit, sent["p7"].size());
        ExpectStream(sent["p7"], 0, cache.substr(0, sent["p7"].back().streampos() + sent["p7"].back().stream().size()));
        ExpectStream(sent["p8"], 0, cache);
    });
}

// A second getcache from the same participant while the first replay runs
// does not cut the first short: each is answered in full, in the order
// received, and one wholly inside what is still pending is merged with it.
TEST_F(PumpTest, EveryGetcacheIsAnsweredInFull)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        const std::string cache = Pattern(5 << 20, 9);
        SetCache(cache);

        Getcache(w, "p7", "0");
        std::vector<Request> replay = TakeRequests();
        ASSERT_FALSE(replay.empty());
        Getcache(w, "p7", "4000000");
        // The stream grows, and p7 asks for what is new.
        Append(input, "more");
        w.fireTimer(1);
        Getcache(w, "p7", std::to_string(cache.size()));

        std::vector<Request> live;
        for (int tick = 0; tick < 200 && worker().QueuedRequests() > 0; ++tick) {
            for (Request& r : TakeRequests())
                (r.cmd == "send" ? replay : live).push_back(std::move(r));
            w.fireTimer(1);
        }
        ExpectStream(replay, 0, cache + "more");
        ASSERT_EQ(1u, live.size());
        EXPECT_EQ("more", live[0].stream());
    });
}

// While the queue is full, getcache requests wait their turn up to the
// bound; one past it is dropped and logged, the others are answered in the
// order they came once the queue has room.
TEST_F(PumpTest, PendingReplaysAreBounded)
{
    testsupport::LogCapture log;
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        SetCache(Pattern(100));
        for (std::size_t i = 0; i < TextQueue::capacity; ++i)
            ASSERT_TRUE(worker().SendToWorker("{}"));
        for (std::size_t i = 0; i <= CVeltropDlg::kMaxReplays; ++i)
            Getcache(w, "p" + std::to_string(i), "0");
        EXPECT_TRUE(log.contains("Stream replay dropped: 64 replays already pending"));

        std::string text;
        while (worker().TakeRequest(text)) {
        }
        std::vector<std::string> receivers;
        for (int tick = 0; tick < 10; ++tick) {
            w.fireTimer(1);
            for (const Request& r : TakeRequests())
                receivers.push_back(r.data.at("licenseid"));
        }
        ASSERT_EQ(CVeltropDlg::kMaxReplays, receivers.size());
        for (std::size_t i = 0; i < receivers.size(); ++i)
            EXPECT_EQ("p" + std::to_string(i), receivers[i]);
    });
}

// A chunk from the server lands at its position: the cache is padded with
// zero bytes or cut first; a missing stream, a negative position or one
// past the limit leaves the cache alone; the counter does not move.
TEST_F(PumpTest, BroadcastsFromTheServer)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        w.setText(IDC_TRANSFERRED, "0");
        SetCache(std::string(40, 'a'));
        Broadcast(w, R"("stream":"QUJD","streampos":"100")");
        EXPECT_EQ(std::string(40, 'a') + std::string(60, '\0') + "ABC", Cache());
        Broadcast(w, R"("stream":"RA==","streampos":10)");
        EXPECT_EQ(std::string(10, 'a') + "D", Cache());
        EXPECT_EQ("0", w.text(IDC_TRANSFERRED));

        struct Case {
            const char* data;
            const char* added;  // appended at position 0
        };
        for (Case c : {Case{R"("stream":"QUJD\r\nRA==")", "ABCD"}, Case{R"("stream":"QQ")", "A"},
                       Case{R"("stream":"Q")", ""}, Case{R"("stream":"QUJD\u0000RA==")", "ABC"},
                       Case{R"("stream":"")", ""}}) {
            Broadcast(w, c.data);
            EXPECT_EQ(c.added, Cache()) << c.data;
        }

        SetCache("keep");
        const std::string beyond = std::to_string(CVeltropDlg::kMaxStreamPadding + 4 + 1);
        for (const std::string& data : {std::string(R"("streampos":"0")"), std::string(R"("stream":"QQ","streampos":"-1")"),
                                        R"("stream":"QQ","streampos":")" + beyond + "\""}) {
            Broadcast(w, data);
            EXPECT_EQ("keep", Cache()) << data;
        }
    });
}

// A broadcast that cuts into the part of the stream already on disk, then
// one that pads past the end; a replay from 0 gives exactly what is left,
// and neither the cut nor the padding takes disk space.
TEST_F(PumpTest, BroadcastsCutIntoTheFileAndPadPastTheEnd)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        settings.m_strJobname = "S";
        const std::string stream = Pattern(200000, 3);
        SetCache(stream);
        ASSERT_NE(-1, dlg().m_cache.fileDescriptor());

        Broadcast(w, R"("stream":"QUJD","streampos":"20000")");
        std::string expected = stream.substr(0, 20000) + "ABC";
        EXPECT_TRUE(Cache() == expected);
        struct stat status {};
        ASSERT_EQ(0, fstat(dlg().m_cache.fileDescriptor(), &status));
        EXPECT_LE(status.st_size, 20000);

        // The long run of zeros is a hole in the file, not written bytes.
        Broadcast(w, R"("stream":"RA==","streampos":"150000")");
        expected += std::string(150000 - expected.size(), '\0') + "D";
        EXPECT_TRUE(Cache() == expected);
        ASSERT_EQ(0, fstat(dlg().m_cache.fileDescriptor(), &status));
        EXPECT_GE(status.st_size, 130000);
        EXPECT_LT(status.st_blocks * 512, 100000);

        Getcache(w, "SESSION_OWNER", "0");
        ExpectStream(TakeRequests(), 0, expected);
    });
}

// When the cache's file cannot grow (a full disk), live input still goes
// out whole, the input status line and the log say why, and a replay sends
// only bytes the stream really has at their positions, skipping what had
// to be dropped; once writing works again the status line says so.
TEST_F(PumpTest, FullDiskKeepsLiveInputFlowing)
{
    testsupport::LogCapture log;
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        const std::string bytes = Pattern(300000, 5);
        Append(input, bytes);
        {
            testsupport::FileSizeLimit limit(32 << 10);
            w.fireTimer(1);
        }
        ExpectStream(TakeRequests(), 0, bytes);
        EXPECT_EQ(std::to_string(bytes.size()), w.text(IDC_TRANSFERRED));
        EXPECT_EQ("Stream cache: disk still failing, dropping the stream from byte 32768",
                  w.text(IDC_INPUT_STATUS));
        EXPECT_TRUE(log.contains("Stream cache: disk write failed (write: File too large)"));
        EXPECT_TRUE(log.contains("dropping the stream from byte 32768"));

        Getcache(w, "p7", "0");
        const std::vector<Request> replay = TakeRequests();
        ASSERT_FALSE(replay.empty());
        EXPECT_EQ(0, replay.front().streampos());
        EXPECT_EQ(bytes.size(), replay.back().streampos() + replay.back().stream().size());
        std::size_t sent = 0;
        for (const Request& r : replay) {
            EXPECT_TRUE(r.stream() == bytes.substr(r.streampos(), r.stream().size())) << r.streampos();
            sent += r.stream().size();
        }
        EXPECT_LT(sent, bytes.size());

        Append(input, Pattern(40000, 6));
        w.fireTimer(1);
        ExpectStream(TakeRequests(), bytes.size(), Pattern(40000, 6));
        EXPECT_EQ("Stream cache: writing to disk again", w.text(IDC_INPUT_STATUS));
    });
}

// Start after a long stream empties the cache and gives its file back:
// nothing is left in the cache folder or open in the process.
TEST_F(PumpTest, StartLeavesNoFileBehind)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        Append(input, Pattern(300000));
        w.fireTimer(1);
        TakeRequests();
        ASSERT_EQ(1u, testsupport::OpenFilesUnder(CacheFolder()).size());

        StartWithFile(w, input, "S");
        EXPECT_EQ(0u, dlg().m_cache.size());
        EXPECT_TRUE(testsupport::OpenFilesUnder(CacheFolder()).empty());
        EXPECT_TRUE(std::filesystem::is_empty(CacheFolder()));
    });
}

}  // namespace
