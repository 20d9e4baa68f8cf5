// The worker object. It owns the connection to the session server, the LAN
// announcement listener, the worker thread that does all network work, and
// the two queues between the window thread and the worker thread with the
// four handles to them (in-process queues: nothing of them is visible outside
// this process):
//   "main2back": requests from the window, which the worker writes to the
//                server unchanged;
//   "back2main": frame payloads from the server and the worker's own failure
//                notice, which the window drains after a wake-up.
// The window side never blocks on a queue: it refuses to send into a full
// "main2back" and receives from "back2main" only after seeing a message wait.
// The worker side blocks in PostToWindow while "back2main" is full (unless
// the window has asked it to stop).
//
// Principles of operation. The worker thread loops over connection attempts:
// it polls the LAN listener, connects (SSLclient does the whole attempt) and
// says connection_start, then serves the link in passes of one forwarded
// request or a keepalive after 10 quiet seconds, one poll of the client and a
// 10 ms pause. A pass that had nothing to send waits on after its pause until
// a request is queued (SendToWorker raises workSignal), a reply arrives, Stop
// is called or a keepalive falls due. A lost link is rebuilt after 2000 ms; a failed attempt is
// reported to the window with the failure notice (once per run of failures,
// plus every time from the tenth failed attempt in a row on). Once asked to
// stop, it forwards what is still queued, flushes the client and ends.
// Stop waits at most 5 seconds for that, then cuts the connection and joins
// the thread, so nothing the worker uses is freed under it.
//
// How a server reply reaches the window:
//   1. worker thread: the client's FrameReader takes a frame off the socket
//      and hands its payload to PostToWindow (the ClientOwner seam),
//   2. which queues it on "back2main" and calls WakeWindow,
//   3. which calls the window's wake-up (SetWindowWake): it posts the window
//      a message and returns; the worker thread goes on.
//   4. window thread: the message runs DrainReplies, which calls
//      replyHandler once per waiting text: parseReply unless a test
//      replaced it.
//   5. parseReply takes the text off "back2main", parses it and calls
//      onConnectionStatus or onSessionReply: the window's free functions,
//      which find the window through MainWindow() and hand it on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/client_owner.hpp"
#include "net/udp_listener.hpp"
#include "worker/protocol.hpp"
#include "worker/text_queue.hpp"

class SSLclient;

// The window's two callbacks; parseReply calls them on the window thread.
// Connection status: (1, "CONNECTED" or "CONNECTION_FAILED", null).
using ConnectionStatusCallback = std::function<void(int, const std::u16string&, const ArgMap*)>;
// Session reply: (ok, sessionid, operation name or command word, the data
// map, valid only during the call).
using SessionReplyCallback =
    std::function<void(bool, const std::u16string&, const std::u16string&, const ArgMap*)>;

class SocketThread final : public ClientOwner {
public:
    static constexpr const char* main2backName = "main2back";
    static constexpr const char* back2mainName = "back2main";

    static constexpr std::chrono::seconds keepaliveAfter{10};
    static constexpr std::chrono::milliseconds passPause{10};
    static constexpr std::chrono::milliseconds reconnectPause{2000};
    // From this many failed attempts in a row on, each one is reported again.
    static constexpr int repeatedFailures = 10;
    static constexpr std::chrono::seconds stopWait{5};
    static constexpr const char* lanCertFile = "LANcert.pem";
    // The worker thread's name, as /proc shows it (at most 15 characters).
    static constexpr const char* threadName = "veltrop-worker";

    // Sets up the LAN listener (it binds port 4520 and joins the announcement
    // group) and makes this the process-wide worker object.
    SocketThread();
    // Stops the worker (see Stop), removes both queue names, then destroys
    // the handles and the client.
    ~SocketThread();
    SocketThread(const SocketThread&) = delete;
    SocketThread& operator=(const SocketThread&) = delete;

    // --- window thread ---

    // Does nothing while connected or once the worker thread runs. Otherwise
    // removes queues an earlier worker object of this process left behind,
    // creates both queues afresh, takes host and port from "host:port"
    // (without a colon both keep their values), keeps the certificate file
    // name and starts the worker thread, which connects by itself. Returns
    // true.
    bool Start(const std::string& server, const std::string& certificateFile);
    // Start without the worker thread: queues, host, port and certificate
    // file only. Lets the window side be driven against a stand-in worker.
    void Prepare(const std::string& server, const std::string& certificateFile);

    // Drops the requests of the background lane and queues connection_stop
    // when connected, so it is the last request sent; asks the worker to end
    // and waits for it at most stopWait. A worker still busy then (connected: it is
    // flushing to a silent server) is logged "Thread did not shut down
    // correctly" and connected is cleared. A worker that has not ended by
    // then has its connection cut, and the thread is joined in every case:
    // a worker blocked on the network gets back at once; one still inside a
    // connection attempt ends at the attempt's 10-second deadline (after a
    // resolution that may take the resolver's own time). Safe to call more
    // than once.
    void Stop();

    // Queues one request for the worker, in the background lane for what
    // may wait behind every other request (stream replays). False, with
    // nothing sent, when not connected, before Start, for a text longer than
    // TextQueue::maxText, or when TextQueue::capacity requests already wait
    // in both lanes. The text is moved into the queue, not copied.
    bool SendToWorker(std::string text, TextQueue::Lane lane = TextQueue::Lane::ordinary);
    // Requests waiting in "main2back", in both lanes or in one (0 before
    // Start); the input pump and the replays check this before they build a
    // chunk.
    std::size_t QueuedRequests() const;
    std::size_t QueuedRequests(TextQueue::Lane lane) const;
    // Drops the requests still waiting in one lane; returns how many.
    std::size_t DropQueued(TextQueue::Lane lane);

    // Calls replyHandler once per message waiting in "back2main" until none
    // waits (returns at once when there is no handler).
    void DrainReplies();
    // Takes one waiting reply off "back2main"; only called when one waits.
    // Returns an empty text before Start.
    std::string ReceiveReply();
    // Whether the worker has switched to the server LAN discovery heard: its
    // host is the heard address, byte for byte. The window asks this when a
    // connection comes up; both texts are the worker's, so read them here,
    // under the lock the worker writes them under.
    bool IsOnLanServer() const;

    // Takes one reply with ReceiveReply and turns it into at most one call
    // of onConnectionStatus or onSessionReply (reply_parsing.cpp).
    void parseReply();

    // Installs (or, with an empty function, removes) the window's way of
    // posting itself the wake-up. Once this returns, the previous function is
    // no longer running and will not be called again.
    void SetWindowWake(std::function<void()> post);

    // --- worker thread ---

    // Opens the worker's own handles to both queues (open only); throws when
    // Start has not created them.
    void OpenWorkerQueues();
    // Whether a request waits on the worker's "main2back" (false before
    // OpenWorkerQueues).
    bool RequestWaiting() const;
    // Takes the next waiting request off the worker's "main2back" (the
    // ordinary lane first); false when none waits.
    bool TakeRequest(std::string& text);
    // Hands a text to the window: blocks while "back2main" is full, then
    // calls WakeWindow. A text longer than TextQueue::maxText throws
    // std::length_error, as the queue refuses it; one posted before
    // OpenWorkerQueues, or one that finds the queue full once a stop has been
    // requested (the window no longer drains it), is logged and dropped.
    void PostToWindow(const std::string& text) override;

    // The current connection (worker thread only while the thread runs).
    std::unique_ptr<SSLclient> client;
    // Listener for LAN announcements; polled by the worker before each attempt.
    UDPlistener lanListener;
    // True from the moment a client exists until the worker drops it; written
    // by the worker, read by the window; gates SendToWorker.
    std::atomic<bool> connected{false};
    // Written by the window to ask the worker to end.
    std::atomic<bool> stopRequested{false};
    // System time in seconds of the last connection_start or keepalive
    // written (worker thread only); 64 bits so it does not wrap in 2038.
    std::int64_t lastKeepalive = 0;
    // Takes one reply with ReceiveReply and handles it (window thread);
    // parseReply unless replaced. It must take exactly one message per call,
    // or DrainReplies never ends.
    std::function<void()> replyHandler;
    // Set by the window after construction; called by parseReply.
    ConnectionStatusCallback onConnectionStatus;
    SessionReplyCallback onSessionReply;

private:
    // The process-wide worker object: set by the constructor, cleared first
    // thing by the destructor, read by the worker thread.
    static std::atomic<SocketThread*> current;

    void CreateQueues();
    // Posts the window's wake-up if the window has installed one; otherwise
    // the messages simply stay queued.
    void WakeWindow();

    // Worker thread (socket_thread_loop.cpp).
    static void ThreadEntry(SocketThread* starter);
    void ThreadMain();
    void Attempt(int& failureCount);
    bool Connect();
    void SendKeepalive();
    // How a service pass left the link.
    enum class PassOutcome { linkUp, linkLost };
    PassOutcome ServiceOnce();
    // After a pass that sent nothing: the client's idle wait, unless there
    // is work already.
    void WaitForWork();
    // Drops the lost client and, after the reconnect pause, connects again;
    // a stop during the pause ends it without a new connection.
    void Reconnect();
    // A link the worker can forward on: a client that is still connected,
    // and Stop has not given up on it (Stop clears connected when it cuts the
    // link, whatever the client believes).
    bool LinkUp() const;
    // False once the worker object is being torn down: the window no longer
    // listens for the failure notice.
    static bool WindowListening();
    void DropClient();
    void ReportFailure();
    void SwitchToHeardServer();
    // Sleeps, but returns early (false) once a stop has been requested.
    bool PauseUnlessStopping(std::chrono::milliseconds pause);
    void SignalEnded();

    std::thread thread;  // the worker thread; joined by Stop

    // Guards the worker's writes of host, certFile and lanListener's
    // heardAddress against the window's reads in IsOnLanServer; the worker's
    // own reads need no lock.
    mutable std::mutex serverMutex;

    std::unique_ptr<TextQueue> windowMain2back;
    std::unique_ptr<TextQueue> workerMain2back;
    std::unique_ptr<TextQueue> windowBack2main;
    std::unique_ptr<TextQueue> workerBack2main;

    std::mutex windowWakeMutex;  // guards windowWake: set by the window, called by the worker
    std::function<void()> windowWake;

    // The end handshake and the worker's interruptible pauses: Stop sets
    // stopRequested and the worker sets workerEnded, each under stopMutex and
    // followed by a broadcast on stopSignal, so no wake-up is lost.
    std::mutex stopMutex;  // guards workerEnded; stopRequested is set under it
    std::condition_variable stopSignal;
    bool workerEnded = false;
};
