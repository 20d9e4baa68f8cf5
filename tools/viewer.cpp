/*
 * Keeps one viewer attached to a session across connections. run builds a TlsClient for each
 * attempt and hands it to serve, which sends connection_start, joins through join, then loops
 * taking messages. Every wait polls the stop flag in step-sized slices. Chunks pass through take
 * into the StreamPlacer, which calls writeOut in stream order, and writeOut trims them to the
 * limit that done checks. refused_, lastJoin_, streamId_ and placer_ outlive a single connection,
 * so a reconnect can tell a refusal, a timeout and a rejoin of the same stream apart.
 */
#include "tools/viewer.hpp"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "tools/refusal.hpp"
#include "tools/stream_chunks.hpp"
#include "tools/tls_client.hpp"

namespace tools {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds step(200);        // how often a stop is looked for
constexpr milliseconds retryPause(500);  // between joins and connection attempts
constexpr std::chrono::seconds replyWait(30);  // for the answer to a request

// Waits for `pause` in short steps, returning early on a stop.
void Pause(milliseconds pause, const std::atomic<bool>& stop)
{
    const auto end = Clock::now() + pause;
    while (!stop && Clock::now() < end)
        std::this_thread::sleep_for(std::min(step, pause));
}

}  // namespace

Viewer::Viewer(ViewerConfig config, std::function<void(std::string_view)> write,
               std::function<void(const std::string&)> log)
    : config_(std::move(config)), write_(std::move(write)), log_(std::move(log))
{
}

Viewer::~Viewer() = default;

int Viewer::run(const std::atomic<bool>& stop)
{
    lastJoin_ = Clock::now();
    while (!stop && !done()) {
        // Stays failed when the TlsClient constructor, serve or an await timeout throws, so such
        // an attempt is retried under follow like a lost connection.
        Outcome outcome = Outcome::failed;
        try {
            TlsClient client(config_.host, config_.port, config_.caFile);
            outcome = serve(client, stop);
        } catch (const std::exception& e) {
            log_(std::string("connection: ") + e.what());
        }
        // Checked first, so a refused join ends with 1 even when follow would retry.
        if (refused_)
            return 1;
        if (outcome == Outcome::stop || stop || done())
            return 0;
        if (outcome == Outcome::sessionEnded && !config_.follow)
            return 0;
        if (outcome == Outcome::failed && !config_.follow)
            return 1;
        // Example: joinWait 10 min and the last successful join (or the start) 10 min 1 s ago: run
        // returns 1 instead of pausing and reconnecting.
        if (Clock::now() - lastJoin_ > config_.joinWait) {
            log_("gave up waiting for the server");
            return 1;
        }
        Pause(retryPause, stop);
    }
    return 0;
}

Viewer::Outcome Viewer::serve(TlsClient& client, const std::atomic<bool>& stop)
{
    client.send(Compose("connection_start", ""));
    const auto started = await(client, "connection_start", stop);
    if (!started)
        return Outcome::stop;
    // A non-zero status to connection_start makes this connection count as failed, and no
    // session_open is sent.
    if (started->status != 0)
        return Outcome::failed;
    // join returns false both on a stop and on a refusal; refused_ tells the two apart.
    if (!join(client, stop))
        return refused_ ? Outcome::failed : Outcome::stop;
    auto progressAt = Clock::now();
    auto keptAliveAt = Clock::now();
    std::uint64_t progress = placer_->written();
    for (;;) {
        if (stop || done())
            return Outcome::stop;
        if (Clock::now() - keptAliveAt > config_.keepalive) {
            client.send(Compose("connection_keepalive", ""));
            keptAliveAt = Clock::now();
        }
        // Blocks at most one step, so the keepalive and gap checks below still run when nothing
        // arrives.
        const auto text = client.receive(step);
        if (text) {
            const auto message = FromWire(*text);
            if (message && take(*message))
                return Outcome::sessionEnded;
        }
        // Output that moved, or a placer with nothing held back, restarts the gap clock. Example:
        // gapWait 5 s and written unchanged for over 5 s while chunks wait: the stream is asked
        // for once more, then the clock restarts.
        if (placer_->written() != progress || !placer_->waiting()) {
            progress = placer_->written();
            progressAt = Clock::now();
        } else if (Clock::now() - progressAt > config_.gapWait) {
            // A replay chunk was lost (the owner drops those that find its
            // queue full): ask again from where the output stands.
            askForStream(client);
            progressAt = Clock::now();
        }
    }
}

bool Viewer::join(TlsClient& client, const std::atomic<bool>& stop)
{
    const auto end = Clock::now() + config_.joinWait;
    const TextMap open{{"password", config_.password},
                       {"role", "viewer"},
                       {"sessionflags", "0"},
                       {"username", config_.userName}};
    std::optional<Message> reply;
    for (;;) {
        client.send(Compose("session_open", config_.session, std::nullopt, open));
        reply = await(client, "session_open", stop);
        if (!reply)
            return false;
        if (reply->status == 0)
            break;
        log_("join refused: " + reply->err.value_or(""));
        // Only noSession is retried, while end has not passed; any other refusal is final and
        // makes run return 1.
        if (reply->status != refusal::noSession || Clock::now() > end) {
            refused_ = true;
            return false;
        }
        Pause(retryPause, stop);
        if (stop)
            return false;
    }

    lastJoin_ = Clock::now();
    const std::string streamId = DataOf(*reply, "streamid");
    // A new streamid gets a fresh placer, while total_ keeps counting across streams; the same id
    // keeps the placer, so the request asks from where its output stands.
    if (!placer_ || streamId != streamId_) {
        streamId_ = streamId;
        placer_ = std::make_unique<StreamPlacer>([this](std::string_view bytes) { writeOut(bytes); });
        log_("joined session " + config_.session + " as " + DataOf(*reply, "licenseid") + ", stream " + streamId);
    } else {
        log_("joined session " + config_.session + " again, same stream");
    }
    askForStream(client);
    return true;
}

void Viewer::askForStream(TlsClient& client)
{
    // No licenseid: the server hands the request to the session's owner.
    client.send(Compose("session_cmd", config_.session, std::string("send"),
                        TextMap{{"cachepos", std::to_string(placer_->written())}, {"msgtype", "getcache"}}));
}

std::optional<Message> Viewer::await(TlsClient& client, const std::string& func, const std::atomic<bool>& stop)
{
    // Messages other than the awaited reply still go through take, so chunks arriving during a
    // join are not lost.
    const auto end = Clock::now() + replyWait;
    while (!stop) {
        if (Clock::now() > end)
            throw std::runtime_error("no answer to " + func);
        const auto text = client.receive(step);
        if (!text)
            continue;
        auto message = FromWire(*text);
        if (!message)
            continue;
        if (message->func == func && message->status)
            return message;
        take(*message);
    }
    return std::nullopt;
}

bool Viewer::take(const Message& message)
{
    if (message.func == "session_disconnect")
        return true;
    // Only a successful session_cmd carrying a stream field can hold a chunk; anything else is
    // ignored.
    if (message.func != "session_cmd" || message.status != 0 || !message.data || !message.data->count("stream"))
        return false;
    const std::string cmd = message.cmd.value_or("");
    if (cmd != "broadcast" && cmd != "send")
        return false;
    const auto bytes = DecodeStream(DataOf(message, "stream"));
    const std::string posText = DataOf(message, "streampos");
    // The digit and length checks keep stoull from throwing or overflowing: fifteen nines is far
    // below 2^64.
    if (!bytes || posText.empty() || posText.find_first_not_of("0123456789") != std::string::npos ||
        posText.size() > 15) {
        log_("bad stream chunk dropped");
        return false;
    }
    if (placer_ && !done())
        placer_->place(std::stoull(posText), *bytes);
    return false;
}

void Viewer::writeOut(std::string_view bytes)
{
    // Example: stopAfter 100, total_ 90 and a 30-byte chunk: 10 bytes go out, total_ reaches 100
    // and done turns true, which ends serve and run.
    if (config_.stopAfter != 0)
        bytes = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), config_.stopAfter - total_)));
    write_(bytes);
    total_ += bytes.size();
}

bool Viewer::done() const
{
    return config_.stopAfter != 0 && total_ >= config_.stopAfter;
}

}  // namespace tools
