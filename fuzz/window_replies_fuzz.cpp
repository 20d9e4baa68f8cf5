// The main window's handling of server messages, driven by a series of
// messages built from the input: stream chunks ("broadcast") at hostile
// positions, stream requests ("send" with msgtype getcache) from several
// participants, user lists, the session replies and notices, and in between
// local input, pump ticks, list selections, Remove, and a worker that stops
// taking requests for a while.
//
// The window runs on the headless backend with its real reply queue and
// parsing: each message is written as the session server writes it, posted on
// "back2main" and drained by the window. The target stands in for the worker:
// it takes every request the window queues and checks it at once. The timer
// is stopped and the pump ticked by hand, a bounded number of times, so the
// replay pacing is the same on every run.
//
// After every step the window is checked against a model kept here from the
// rules of the messages:
//   - the stream cache holds exactly the chunks at the positions their
//     senders gave, cut or padded with zeros; negative positions and padding
//     past the window's limit change nothing;
//   - every chunk queued ("broadcast" or "send") carries the bytes the cache
//     holds at its position; a replay goes to its asker alone ("send" with
//     its identifier) or, for the owner, to everyone, in consecutive chunks
//     from the position asked for, never past the cache length of the time;
//     at the end of each input every replay the cache did not cut short is
//     complete;
//   - the pump's chunks carry the pending input in order, continuing the
//     cache;
//   - the user list box shows the user map in identifier order, the window's
//     identifier list matches it, and the selection is kept when it fits;
//   - the session status line and the session_open request follow the
//     session replies.
// Positions that would pad the cache beyond kCacheLimit are not sent (the
// window's own larger limit is covered by the ordinary tests), so an input
// stays fast. fuzz/make_window_seeds.py writes the seed inputs; it follows
// the order in which this target reads its values, so the two change together.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.hpp"
#include "app/veltrop_dlg.hpp"
#include "res/resource.hpp"
#include "tests/support/netns.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/message.hpp"
#include "tools/stream_chunks.hpp"
#include "ui/headless/headless_backend.hpp"
#include "worker/stream_text.hpp"
#include "worker/text_queue.hpp"

namespace {

// The window's stream cache is read only through these two.
std::size_t CacheSize(const CVeltropDlg& window)
{
    return static_cast<std::size_t>(window.m_cache.size());
}

std::string CacheBytes(const CVeltropDlg& window, std::uint64_t pos, std::size_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(window.m_cache.read(pos, count, bytes.data()));
    return bytes;
}

constexpr std::size_t kCacheLimit = std::size_t(1) << 19;
constexpr int kMaxSteps = 48;
constexpr int kMaxFinalTicks = 64;

const char kNameInUse[] = "Session name in use. Hit start to join as alternate provider.";

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "window_replies_fuzz: %s\n", what);
        std::abort();
    }
}

// A received text as the window holds it: one code unit per byte.
std::u16string Widened(const std::string& bytes)
{
    std::u16string wide;
    for (const char c : bytes)
        wide += char16_t(static_cast<unsigned char>(c));
    return wide;
}

// A received text as requests carry it back: its code units in UTF-8.
std::string Utf8OfBytes(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// A position text read like atoi: blanks, a sign, digits; held far beyond
// any position that matters instead of overflowing.
std::int64_t AtoiOf(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > (std::int64_t(1) << 50) ? value : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// The stream text as the window reads it: characters outside the Base64
// alphabet skipped, a NUL ends it, a last partial group gives the bytes its
// 6-bit units fill.
std::string LenientBase64(const std::string& text)
{
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        if (c == '\0')
            break;
        const char* at = std::strchr(alphabet, c);
        if (!at)
            continue;
        bits = (bits << 6) | std::uint32_t(at - alphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

struct Replay {
    std::uint64_t next;  // position of the next chunk
    std::uint64_t end;   // the cache length when it was asked for
    bool cut;            // the cache got shorter than end meanwhile
};

// What the window should hold, kept from the messages sent to it.
struct Model {
    std::string cache;
    std::string pending;  // local input not yet sent
    std::map<std::string, std::string> users;
    int selection = -1;
    std::map<std::string, Replay> replays;  // by asker (received bytes)
    std::string nameInUse;
};

class Harness {
public:
    Harness()
    {
        // The stream cache's file part goes into this private folder.
        setenv("XDG_CACHE_HOME", dir_.file("cache").c_str(), 1);
        options_.clock = [] { return std::time_t(1441656745); };
        options_.closePauseMs = 0;
        options_.pairLibrary.m_strName = dir_.file("no-pair-library.so");
        options_.startWorker = false;
        // A small memory part, so chunks and replays cross into the file part.
        options_.cacheLimits = {64 << 10, 16 << 10};
        window_ = std::make_unique<CVeltropDlg>(backend_, settings_, options_);
        window_->m_pWorker->OpenWorkerQueues();
    }

    void Run(const std::uint8_t* data, std::size_t size)
    {
        FuzzedDataProvider input(data, size);
        backend_.setDriver([&](ui::HeadlessWindow& w) { Drive(w, input); });
        window_->doModal();
    }

private:
    SocketThread& worker() { return *window_->m_pWorker; }

    void Drive(ui::HeadlessWindow& w, FuzzedDataProvider& input)
    {
        w_ = &w;
        w.killTimer(CVeltropDlg::kPumpTimer);
        worker().connected = true;
        stalled_ = false;
        held_ = 0;
        model_ = Model();
        window_->m_strNameInUse.clear();
        window_->m_strPending.clear();
        // Empty cache and user list, through the messages that set them.
        Post(Message("session_cmd", "broadcast", 0, {{"stream", ""}, {"streampos", "0"}}));
        Post(Message("session_cmd", "users", 0, {}));
        Step();
        if (input.ConsumeBool())
            w.click(IDC_PUBLIC);
        const char* passwords[] = {"", "pw", "p\xc3\xa9"};
        w.type(IDC_PASSWORD, passwords[input.ConsumeIntegralInRange(0, 2)]);

        for (int step = 0; step < kMaxSteps && input.remaining_bytes() > 0; ++step)
            OneStep(input);

        // The worker takes requests again; the pump ticks until nothing more
        // goes out, and every replay not cut short must then be complete.
        Resume();
        bool quiet = false;
        for (int tick = 0; tick < kMaxFinalTicks && !quiet; ++tick)
            quiet = Tick() == 0 && model_.pending.empty();
        Require(quiet, "replays or input still flowing after the final ticks");
        for (const auto& [asker, replay] : model_.replays)
            Require(replay.cut || replay.next >= replay.end, "a replay stopped before the end");
        Require(CacheBytes(*window_, 0, CacheSize(*window_)) == model_.cache, "cache differs at the end");
        worker().connected = false;
    }

    void OneStep(FuzzedDataProvider& input)
    {
        switch (input.ConsumeIntegralInRange(0, 13)) {
        case 0:
        case 1: Broadcast(input); break;
        case 2:
        case 3: Getcache(input); break;
        case 4: Users(input); break;
        case 5: SessionCheck(input); break;
        case 6: SessionOpen(input); break;
        case 7: Notices(input); break;
        case 8: Tick(); break;
        case 9: LocalInput(input); break;
        case 10: Select(input); break;
        case 11: Remove(); break;
        case 12: Stall(input); break;
        case 13: Resume(); break;
        }
    }

    // --- messages ---

    static tools::Message Message(const std::string& func, const std::string& cmd, std::optional<int> status,
                                  tools::TextMap data)
    {
        tools::Message message;
        message.func = func;
        message.sessionid = "S";
        if (!cmd.empty())
            message.cmd = cmd;
        message.status = status;
        message.data = std::move(data);
        return message;
    }

    // Posts the message as the server's reply and lets the window drain it;
    // false when it would not fit a queue message (then nothing is sent).
    bool Post(const tools::Message& message)
    {
        const std::string text = tools::ToWire(message);
        if (text.size() > TextQueue::maxText)
            return false;
        worker().PostToWindow(text);
        w_->poll();
        return true;
    }

    static int Status(FuzzedDataProvider& input)
    {
        return input.ConsumeBool() ? 0 : input.ConsumeIntegral<int>();
    }

    // A position: near the cache length, one of the hostile forms, or any text.
    std::string Position(FuzzedDataProvider& input)
    {
        static const char* const hostile[] = {
            "-1", "-0", "-2147483648", "2147483647", "4294967296", "-99999999999999999999999",
            "99999999999999999999999", "abc", "", " \t\n12x", "+7", "0x10", "1e3", "- 5", "--3",
            "268435457", "9223372036854775807", "-9223372036854775808",
        };
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
        case 1: {
            const std::int64_t near = std::int64_t(model_.cache.size()) + input.ConsumeIntegralInRange(-70000, 70000);
            return std::to_string(near);
        }
        case 2: return hostile[input.ConsumeIntegralInRange<std::size_t>(0, std::size(hostile) - 1)];
        default: return input.ConsumeRandomLengthString(24);
        }
    }

    void Broadcast(FuzzedDataProvider& input)
    {
        tools::TextMap data;
        const int form = input.ConsumeIntegralInRange(0, 3);
        if (form == 0) {
            data["stream"] = tools::EncodeStream(input.ConsumeRandomLengthString(24000));
        } else if (form == 1) {
            // The program's own text with foreign characters put in.
            std::string text = tools::EncodeStream(input.ConsumeRandomLengthString(6000));
            const int inserts = input.ConsumeIntegralInRange(0, 8);
            for (int i = 0; i < inserts; ++i) {
                const char foreign[] = {'=', '\r', '\n', ' ', '*', '-', '_', '\0', '\x80'};
                text.insert(input.ConsumeIntegralInRange<std::size_t>(0, text.size()), 1,
                            foreign[input.ConsumeIntegralInRange<std::size_t>(0, std::size(foreign) - 1)]);
            }
            data["stream"] = text;
        } else if (form == 2) {
            data["stream"] = input.ConsumeRandomLengthString(600);
        }
        const bool hasPos = input.ConsumeIntegralInRange(0, 7) != 0;
        if (hasPos)
            data["streampos"] = Position(input);
        const int status = Status(input);

        // The model's reading of it; padding far beyond the cache is not sent.
        const auto stream = data.find("stream");
        const std::int64_t pos = hasPos ? AtoiOf(data["streampos"]) : 0;
        const std::string bytes = stream == data.end() ? std::string() : LenientBase64(stream->second);
        const bool ignored = stream == data.end() || pos < 0 ||
                             pos - std::int64_t(model_.cache.size()) > CVeltropDlg::kMaxStreamPadding;
        if (!ignored && std::uint64_t(pos) + bytes.size() > kCacheLimit)
            return;
        if (!Post(Message("session_cmd", "broadcast", status, data)))
            return;
        if (!ignored) {
            model_.cache.resize(std::size_t(pos));
            model_.cache += bytes;
            for (auto& [asker, replay] : model_.replays)
                replay.cut = replay.cut || model_.cache.size() < replay.end;
        }
        Require(CacheSize(*window_) == model_.cache.size(), "cache length after a broadcast");
        if (!ignored)
            Require(CacheBytes(*window_, std::size_t(pos), bytes.size()) == bytes, "broadcast bytes not in place");
        Step();
    }

    void Getcache(FuzzedDataProvider& input)
    {
        static const char* const askers[] = {"SESSION_OWNER", "p1", "p2", "p3", "session_owner", ""};
        tools::TextMap data;
        const bool hasAsker = input.ConsumeIntegralInRange(0, 7) != 0;
        std::string asker;
        if (hasAsker) {
            asker = input.ConsumeBool() ? askers[input.ConsumeIntegralInRange<std::size_t>(0, std::size(askers) - 1)]
                                        : input.ConsumeRandomLengthString(12);
            data["licenseid"] = asker;
        }
        const bool getcache = input.ConsumeIntegralInRange(0, 7) != 0;
        data["msgtype"] = getcache ? "getcache" : input.ConsumeRandomLengthString(10);
        const bool hasPos = input.ConsumeIntegralInRange(0, 5) != 0;
        if (hasPos)
            data["cachepos"] = Position(input);
        if (!Post(Message("session_cmd", "send", Status(input), data)))
            return;
        const std::int64_t from = hasPos ? AtoiOf(data["cachepos"]) : 0;
        if (data["msgtype"] == "getcache" && from >= 0)
            model_.replays[asker] = Replay{std::uint64_t(from), model_.cache.size(), false};
        Step();
    }

    void Users(FuzzedDataProvider& input)
    {
        tools::TextMap data;
        const int count = input.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < count; ++i) {
            const std::string id = input.ConsumeRandomLengthString(8);
            data[id] = input.ConsumeBool() ? input.ConsumeRandomLengthString(16) : id + " (host)";
        }
        const int status = Status(input);
        std::optional<std::string> err;
        if (status != 0 && input.ConsumeBool())
            err = input.ConsumeRandomLengthString(8);
        tools::Message message = Message("session_cmd", "users", status, data);
        message.err = err;
        if (!Post(message))
            return;
        // A failed command also carries the "err" text among its arguments.
        model_.users = data;
        if (status != 0)
            model_.users["err"] = err.value_or("");
        if (model_.selection >= int(model_.users.size()))
            model_.selection = -1;
        Step();
    }

    void SessionCheck(FuzzedDataProvider& input)
    {
        const int status = Status(input);
        const bool full = held_ >= TextQueue::capacity;
        const std::string before = w_->text(IDC_SESSION_STATUS);
        if (!Post(Message("session_check", "", status, {})))
            return;
        const std::vector<tools::Message> requests = Step();
        if (status != 0 && settings_.m_strJobname != model_.nameInUse) {
            model_.nameInUse = settings_.m_strJobname;
            Require(window_->m_strNameInUse == model_.nameInUse, "name in use not remembered");
            Require(w_->text(IDC_SESSION_STATUS) == kNameInUse, "name-in-use status");
            Require(requests.empty(), "a session opened for a name in use");
            return;
        }
        Require(w_->text(IDC_SESSION_STATUS) == before, "session check changed the status");
        if (full) {
            Require(requests.empty(), "a request went into a full queue");
            return;
        }
        Require(requests.size() == 1 && requests[0].func == "session_open", "no session_open after the check");
        const std::string password = w_->text(IDC_PASSWORD);
        const int flags = 0x10 | (window_->m_bPublic ? 0x04 : 0) | (password.empty() ? 0 : 0x08);
        Require(tools::DataOf(requests[0], "sessionflags") == std::to_string(flags), "session flags");
        Require(tools::DataOf(requests[0], "password") == password, "session password");
        Require(tools::DataOf(requests[0], "username") == settings_.m_strUsername, "session user name");
    }

    void SessionOpen(FuzzedDataProvider& input)
    {
        const int status = Status(input);
        tools::Message message = Message("session_open", "", status, {});
        message.sessionid = input.ConsumeRandomLengthString(12);
        if (input.ConsumeBool())
            message.err = input.ConsumeRandomLengthString(12);
        if (!Post(message))
            return;
        Require(Step().empty(), "requests after session_open");
        const std::string expected =
            status == 0 ? "Session " + *message.sessionid + " opened" : "Session error:" + message.err.value_or("");
        Require(w_->text(IDC_SESSION_STATUS) == expected, "session_open status");
    }

    // Notices and messages the window must leave alone.
    void Notices(FuzzedDataProvider& input)
    {
        struct Case {
            const char* func;
            const char* cmd;
            const char* status;  // null: unchanged
        };
        static const Case cases[] = {
            {"session_disconnect", "session_disconnect", "Session disconnected."},
            {"session_cmd", "session_disconnect", "Session disconnected."},
            {"session_disconnect", "", nullptr},
            {"session_cmd", "Broadcast", nullptr},
            {"session_cmd", "revoke", nullptr},
            {"connection_stop", "", nullptr},
            {"connection_keepalive", "", nullptr},
            {"broadcast", "", nullptr},
            {"Session_open", "", nullptr},
        };
        const Case& c = cases[input.ConsumeIntegralInRange<std::size_t>(0, std::size(cases) - 1)];
        tools::TextMap data{{"stream", "QUJD"}, {"streampos", "0"}, {"msgtype", "getcache"}, {"cachepos", "0"}};
        const bool connection = input.ConsumeBool();
        const int status = Status(input);
        const std::string before = w_->text(IDC_SESSION_STATUS);
        if (connection) {
            tools::Message message;
            message.func = "connection_start";
            message.status = status;
            Post(message);
        } else {
            Post(Message(c.func, c.cmd, status, data));
        }
        Require(Step().empty(), "requests after a notice");
        const char* expected = connection ? (status == 0 ? "Connected" : "Connection offline") : c.status;
        Require(w_->text(IDC_SESSION_STATUS) == (expected ? expected : before), "status after a notice");
    }

    // --- the user's and the worker's side ---

    std::size_t Tick()
    {
        window_->PumpInput();
        return Step().size();
    }

    void LocalInput(FuzzedDataProvider& input)
    {
        const std::string bytes = input.ConsumeRandomLengthString(40000);
        if (model_.cache.size() + model_.pending.size() + bytes.size() > kCacheLimit)
            return;
        window_->m_strPending += bytes;
        model_.pending += bytes;
    }

    void Select(FuzzedDataProvider& input)
    {
        const int index = input.ConsumeIntegralInRange(-1, 7);
        const bool selected = w_->select(IDC_USERS, index);
        Require(selected == (index >= 0 && index < int(model_.users.size())), "selection refused or taken");
        if (selected)
            model_.selection = index;
        Step();
    }

    void Remove()
    {
        const bool full = held_ >= TextQueue::capacity;
        w_->click(IDC_REMOVE);
        const std::vector<tools::Message> requests = Step();
        std::optional<std::string> expected;
        if (model_.selection >= 0) {
            const auto user = std::next(model_.users.begin(), model_.selection);
            if (user->second.find("(host)") == std::string::npos && !full)
                expected = user->first;
        }
        Require(requests.size() == (expected ? 1u : 0u), "Remove sent the wrong number of requests");
        if (expected) {
            Require(requests[0].cmd == std::optional<std::string>("revoke"), "Remove is not a revoke");
            Require(tools::DataOf(requests[0], "licenseid") == Utf8OfBytes(*expected), "Remove names another user");
            // The window gives up what it still had to replay to them.
            for (auto& [asker, replay] : model_.replays)
                replay.cut = replay.cut || Utf8OfBytes(asker) == Utf8OfBytes(*expected);
        }
    }

    // The worker stops taking requests, with the queue already holding a
    // number of them (stand-ins, never checked), so a replay or the input
    // meets the queue's limits within a few chunks.
    void Stall(FuzzedDataProvider& input)
    {
        stalled_ = true;
        const std::size_t level = input.ConsumeIntegralInRange<std::size_t>(0, TextQueue::capacity);
        for (; held_ < level; ++held_)
            Require(worker().SendToWorker("{}"), "the queue refused a stand-in request");
    }

    // The worker takes everything waiting, the stand-ins included.
    void Resume()
    {
        stalled_ = false;
        Step();
    }

    // Takes what the window queued since the last step, checks it, and checks
    // the window against the model. A stalled worker puts every request back,
    // so the queue fills as it would with a worker that cannot write.
    std::vector<tools::Message> Step()
    {
        std::vector<std::string> texts;
        std::string text;
        while (worker().TakeRequest(text))
            texts.push_back(text);
        Require(texts.size() >= held_, "held requests went missing");
        std::vector<tools::Message> fresh;
        for (std::size_t i = held_; i < texts.size(); ++i) {
            const std::optional<tools::Message> message = tools::FromWire(texts[i]);
            Require(message.has_value(), "a request is not a message");
            Require(message->sessionid == settings_.m_strJobname, "a request for another session");
            fresh.push_back(*message);
        }
        CheckChunks(fresh);
        if (stalled_) {
            for (const std::string& again : texts)
                Require(worker().SendToWorker(again), "a held request could not be put back");
        }
        held_ = stalled_ ? texts.size() : 0;
        CheckWindow();
        return fresh;
    }

    void CheckChunks(const std::vector<tools::Message>& requests)
    {
        // The pump's chunks come first: as many as carry the input it sent.
        std::size_t pumped = model_.pending.size() - window_->m_strPending.size();
        for (const tools::Message& r : requests) {
            if (r.cmd != std::optional<std::string>("broadcast") && r.cmd != std::optional<std::string>("send"))
                continue;
            const std::optional<std::string> bytes = tools::DecodeStream(tools::DataOf(r, "stream"));
            Require(bytes && !bytes->empty() && bytes->size() <= maxChunkBytes, "chunk size");
            const std::string posText = tools::DataOf(r, "streampos");
            Require(!posText.empty() && posText.find_first_not_of("0123456789") == std::string::npos, "chunk position");
            const std::uint64_t pos = std::stoull(posText);
            Require(pos + bytes->size() <= CacheSize(*window_), "chunk beyond the cache");
            Require(CacheBytes(*window_, pos, bytes->size()) == *bytes, "chunk differs from the cache");
            const bool addressed = r.data && r.data->count("licenseid") != 0;
            if (pumped > 0) {
                Require(*r.cmd == "broadcast" && !addressed, "input chunk not a broadcast");
                Require(pos == model_.cache.size(), "input chunk does not continue the cache");
                Require(model_.pending.compare(0, bytes->size(), *bytes) == 0, "input chunk out of order");
                Require(bytes->size() <= pumped, "input chunk larger than the input sent");
                model_.cache += *bytes;
                model_.pending.erase(0, bytes->size());
                pumped -= bytes->size();
                continue;
            }
            // A replay: the owner's as a broadcast to all, anyone else's sent
            // to them alone.
            const auto owner = model_.replays.find("SESSION_OWNER");
            std::map<std::string, Replay>::iterator replay;
            if (*r.cmd == "broadcast") {
                Require(!addressed && owner != model_.replays.end(), "broadcast replay nobody asked for");
                replay = owner;
            } else {
                Require(addressed, "send without an identifier");
                replay = model_.replays.end();
                for (auto it = model_.replays.begin(); it != model_.replays.end(); ++it)
                    if (it->first != "SESSION_OWNER" && Utf8OfBytes(it->first) == r.data->at("licenseid"))
                        replay = it;
                Require(replay != model_.replays.end(), "send to somebody who did not ask");
            }
            Require(pos == replay->second.next, "replay chunk not where the last one ended");
            replay->second.next = pos + bytes->size();
            Require(replay->second.next <= replay->second.end, "replay past the length asked for");
        }
        Require(pumped == 0, "input left the pending buffer without a chunk");
    }

    void CheckWindow()
    {
        ui::HeadlessWindow& w = *w_;
        Require(CacheSize(*window_) == model_.cache.size(), "cache length");
        Require(window_->m_strPending.size() == model_.pending.size(), "pending input");
        Require(int(window_->m_users.size()) == w.count(IDC_USERS), "list box and user map differ in size");
        Require(window_->m_userIds.size() == window_->m_users.size(), "identifiers and user map differ in size");
        Require(window_->m_users.size() == model_.users.size(), "user map");
        std::size_t i = 0;
        for (const auto& [id, text] : model_.users) {
            Require(window_->m_userIds[i] == Widened(id), "identifier order");
            Require(w.itemText(IDC_USERS, int(i)) == text, "list box text");
            ++i;
        }
        Require(w.currentSelection(IDC_USERS) == model_.selection, "list box selection");
    }

    testsupport::TempDir dir_;
    CAppSettings settings_{dir_.file("config/Quorvane/Veltrop.conf")};
    ui::HeadlessBackend backend_;
    CVeltropDlg::Options options_;
    std::unique_ptr<CVeltropDlg> window_;

    ui::HeadlessWindow* w_ = nullptr;  // while the window runs
    Model model_;
    bool stalled_ = false;
    std::size_t held_ = 0;  // requests put back by the stalled worker
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The window's worker object joins the LAN announcement group; only the
    // loopback-only namespace keeps that join on this machine.
    if (!testsupport::InLoopbackNamespace()) {
        std::fprintf(stderr, "window_replies_fuzz: needs the loopback-only namespace (scripts/in-netns.sh)\n");
        std::exit(77);
    }
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness harness;
    harness.Run(data, size);
    return 0;
}
