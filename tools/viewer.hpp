// The viewer: joins a session of the session server as a viewer, asks the
// session's owner for the stream from position 0 ("send" with msgtype
// "getcache") and hands the stream bytes on in order as they arrive, from
// the replay and from the live broadcasts alike.
//
// Principles of operation. One thread, the caller's. After the session ends
// (the owner left, the viewer was revoked) or the connection is lost, the
// viewer joins again: the session's "streamid" tells whether it is the same
// stream (the replay is asked for from where the output stands) or a new one
// (its bytes follow the earlier ones in the output). When chunks wait for a
// gap that does not fill, it asks for the stream again. It waits for the session
// to be opened, and for the server, at most joinWait at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/message.hpp"
#include "tools/stream_placer.hpp"

namespace tools {

class TlsClient;

struct ViewerConfig {
    std::string host = "localhost";
    std::string port = "4020";
    std::string caFile = "cacert.pem";
    std::string session;
    std::string password;
    std::string userName = "viewer";
    std::chrono::milliseconds joinWait = std::chrono::minutes(10);
    std::uint64_t stopAfter = 0;  // end after this many bytes; 0: no limit
    bool follow = true;           // false: end when the session ends
    // Chunks wait for a gap before them this long without the output moving
    // before the stream is asked for again.
    std::chrono::milliseconds gapWait = std::chrono::seconds(5);
    // A keepalive this often while joined, as the program sends one: the
    // server closes a connection that stays silent.
    std::chrono::milliseconds keepalive = std::chrono::seconds(10);
};

class Viewer {
public:
    // `write` takes the stream bytes; `log` takes one line of progress.
    Viewer(ViewerConfig config, std::function<void(std::string_view)> write,
           std::function<void(const std::string&)> log);
    ~Viewer();

    // Runs until `stop` is set, stopAfter bytes are out, or it gives up.
    // Returns 0 after a stop, the byte limit or (without follow) the end of
    // the session; 1 for a wrong password, a refused join or waiting too long.
    int run(const std::atomic<bool>& stop);

private:
    enum class Outcome { stop, sessionEnded, failed };

    // One connection: join, ask for the replay, take chunks.
    Outcome serve(TlsClient& client, const std::atomic<bool>& stop);
    bool join(TlsClient& client, const std::atomic<bool>& stop);
    // Asks the owner for the stream from where the output stands.
    void askForStream(TlsClient& client);
    // A reply to `func` with a status; other messages meanwhile are taken.
    // Empty after a stop; throws std::runtime_error when none comes in time.
    std::optional<Message> await(TlsClient& client, const std::string& func, const std::atomic<bool>& stop);
    // Takes one message; returns true when the session has ended.
    bool take(const Message& message);
    void writeOut(std::string_view bytes);
    bool done() const;

    ViewerConfig config_;
    std::function<void(std::string_view)> write_;
    std::function<void(const std::string&)> log_;
    std::string streamId_;
    std::unique_ptr<StreamPlacer> placer_;
    std::uint64_t total_ = 0;  // bytes written, over all streams
    bool refused_ = false;     // the server refused the join for good
    std::chrono::steady_clock::time_point lastJoin_;  // the start, then each successful join
};

}  // namespace tools
