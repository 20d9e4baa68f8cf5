// The worker object. It owns the two named queues between the window thread
// and the worker thread and the four handles to them:
//   "main2back": requests from the window, which the worker writes to the
//                server unchanged;
//   "back2main": frame payloads from the server and the worker's own failure
//                notice, which the window drains after a wake-up.
// The window side never blocks on a queue: it refuses to send into a full
// "main2back" and receives from "back2main" only after seeing a message wait.
// The worker side blocks in PostToWindow while "back2main" is full.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "net/client_owner.hpp"
#include "worker/text_queue.hpp"

class SocketThread final : public ClientOwner {
public:
    static constexpr const char* main2backName = "main2back";
    static constexpr const char* back2mainName = "back2main";

    SocketThread() = default;
    // Removes both queue names, then destroys the handles.
    ~SocketThread();
    SocketThread(const SocketThread&) = delete;
    SocketThread& operator=(const SocketThread&) = delete;

    // --- window thread ---

    // Does nothing while connected. Otherwise removes queues a crashed run
    // left behind, creates both queues afresh (throws
    // boost::interprocess::interprocess_exception when the system refuses),
    // takes host and port from "host:port" (without a colon both keep their
    // values) and keeps the certificate file name. Returns true.
    bool Start(const std::string& server, const std::string& certificateFile);

    // Queues one request for the worker. False, with nothing sent, when not
    // connected, before Start, for a text longer than TextQueue::maxText, or
    // when TextQueue::capacity requests already wait.
    bool SendToWorker(const std::string& text);
    // Requests waiting in "main2back" (0 before Start); the input pump checks
    // this before it builds a chunk.
    std::size_t QueuedRequests() const;

    // Calls replyHandler once per message waiting in "back2main" until none
    // waits (returns at once when there is no handler).
    void DrainReplies();
    // Takes one waiting reply off "back2main"; only called when one waits.
    // Returns an empty text before Start.
    std::string ReceiveReply();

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
    // Takes the next waiting request off the worker's "main2back"; false when
    // none waits.
    bool TakeRequest(std::string& text);
    // Hands a text to the window: blocks while "back2main" is full, then
    // calls wake. A text longer than TextQueue::maxText, or one posted before
    // OpenWorkerQueues, is logged and dropped.
    void PostToWindow(const std::string& text) override;
    // Posts the window's wake-up if the window has installed one; otherwise
    // the messages simply stay queued. The argument is ignored.
    void WakeWindow(int);

    // Written by the worker, read by the window; gates SendToWorker.
    std::atomic<bool> connected{false};
    // Written by the window to ask the worker to end.
    std::atomic<bool> stopRequested{false};
    // System time in seconds of the last connection_start or keepalive
    // written (worker thread only); 64 bits so it does not wrap in 2038.
    std::int64_t lastKeepalive = 0;
    // The worker's wake callback: WakeWindow once Start has run.
    std::function<void(int)> wake;
    // Takes one reply with ReceiveReply and handles it (window thread). It
    // must take exactly one message per call, or DrainReplies never ends.
    std::function<void()> replyHandler;

private:
    void CreateQueues();

    std::unique_ptr<TextQueue> windowMain2back;
    std::unique_ptr<TextQueue> workerMain2back;
    std::unique_ptr<TextQueue> windowBack2main;
    std::unique_ptr<TextQueue> workerBack2main;

    std::mutex windowWakeMutex;  // guards windowWake: set by the window, called by the worker
    std::function<void()> windowWake;
};
