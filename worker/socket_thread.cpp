#include "worker/socket_thread.hpp"

#include <stdexcept>
#include <utility>

#include "net/ssl_client.hpp"
#include "platform/log.hpp"

std::atomic<SocketThread*> SocketThread::current{nullptr};

SocketThread::SocketThread()
{
    replyHandler = [this]() { parseReply(); };
    current = this;
}

SocketThread::~SocketThread()
{
    // Only this object's own registration is withdrawn.
    SocketThread* self = this;
    current.compare_exchange_strong(self, nullptr);
    Stop();

    Log("removing message queues");
    TextQueue::Remove(main2backName);
    TextQueue::Remove(back2mainName);
    windowMain2back.reset();
    windowBack2main.reset();
    workerMain2back.reset();
    workerBack2main.reset();
    // The thread has been joined, so the client is nobody else's now.
    client.reset();
}

bool SocketThread::Start(const std::string& server, const std::string& certificateFile)
{
    // A running worker keeps its queues and server: new queues would cut it
    // off from the window, and a second thread would share its client.
    if (connected || thread.joinable())
        return true;
    Prepare(server, certificateFile);
    thread = std::thread(ThreadEntry, this);
    return true;
}

void SocketThread::Prepare(const std::string& server, const std::string& certificateFile)
{
    CreateQueues();

    std::string::size_type colon = server.find(':');
    if (colon != std::string::npos) {
        host = server.substr(0, colon);
        port = server.substr(colon + 1);
    }
    certFile = certificateFile;
}

void SocketThread::Stop()
{
    // connection_stop is the last request the server gets: what waits in
    // the background lane would follow it, so it is not sent at all.
    if (windowMain2back)
        windowMain2back->discard(TextQueue::Lane::background);
    if (connected)
        SendToWorker(BuildRequest(nullptr, funcs::connectionStop, nullptr));

    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(stopMutex);
        stopRequested = true;
        stopSignal.notify_all();  // ends a pause the worker is in
        workSignal.raise();       // and an idle wait
        ended = stopSignal.wait_for(lock, stopWait,
                                    [this]() { return workerEnded || !thread.joinable(); });
        if (connected) {
            Log("Thread did not shut down correctly");
            connected = false;
        }
    }
    if (!thread.joinable())
        return;
    // A worker blocked in a read, a write or the final flush gets back to
    // its loop at once when its connection is cut.
    if (!ended)
        breaker.cut();
    thread.join();
}

void SocketThread::CreateQueues()
{
    // A worker object of this process that was never destroyed leaves its
    // queue names behind, and creation would fail on them.
    TextQueue::Remove(main2backName);
    TextQueue::Remove(back2mainName);
    windowMain2back = TextQueue::Create(main2backName);
    windowBack2main = TextQueue::Create(back2mainName);
}

bool SocketThread::IsOnLanServer() const
{
    std::lock_guard<std::mutex> lock(serverMutex);
    return !lanListener.heardAddress.empty() && host == lanListener.heardAddress;
}

bool SocketThread::SendToWorker(std::string text, TextQueue::Lane lane)
{
    if (!connected || !windowMain2back)
        return false;
    if (text.size() > TextQueue::maxText) {
        Log("request of " + std::to_string(text.size()) + " bytes is too large for the queue");
        return false;
    }
    if (windowMain2back->waiting() >= TextQueue::capacity) {
        Log("send buffer full");
        return false;
    }
    // The window thread is the only producer and room was just seen, so
    // this send never waits.
    if (!windowMain2back->send(std::move(text), lane))
        return false;
    workSignal.raise();
    return true;
}

std::size_t SocketThread::QueuedRequests() const
{
    return windowMain2back ? windowMain2back->waiting() : 0;
}

std::size_t SocketThread::QueuedRequests(TextQueue::Lane lane) const
{
    return windowMain2back ? windowMain2back->waiting(lane) : 0;
}

std::size_t SocketThread::DropQueued(TextQueue::Lane lane)
{
    return windowMain2back ? windowMain2back->discard(lane) : 0;
}

void SocketThread::DrainReplies()
{
    while (replyHandler && windowBack2main && windowBack2main->waiting() > 0)
        replyHandler();
}

std::string SocketThread::ReceiveReply()
{
    return windowBack2main ? windowBack2main->receive() : std::string();
}

void SocketThread::SetWindowWake(std::function<void()> post)
{
    std::lock_guard<std::mutex> lock(windowWakeMutex);
    windowWake = std::move(post);
}

void SocketThread::OpenWorkerQueues()
{
    workerMain2back = TextQueue::Open(main2backName);
    workerBack2main = TextQueue::Open(back2mainName);
}

bool SocketThread::RequestWaiting() const
{
    return workerMain2back && workerMain2back->waiting() > 0;
}

bool SocketThread::TakeRequest(std::string& text)
{
    if (!RequestWaiting())
        return false;
    text = workerMain2back->receive();
    return true;
}

void SocketThread::PostToWindow(const std::string& text)
{
    if (!workerBack2main) {
        Log("reply dropped: the worker's queues are not open");
        return;
    }
    // Refused like the queue's own size error: the frame reader logs it and
    // abandons the frame, leaving its comma to be read as the next header byte.
    if (text.size() > TextQueue::maxText)
        throw std::length_error("reply of " + std::to_string(text.size()) + " bytes is too large for the queue");
    // Waits for room in slices, so that a window that has stopped draining
    // (it is inside Stop) cannot hold the worker for ever.
    constexpr std::chrono::milliseconds slice{100};
    while (!workerBack2main->sendWithin(text, slice)) {
        if (stopRequested) {
            Log("reply dropped: the window no longer takes replies");
            return;
        }
    }
    WakeWindow();
}

void SocketThread::WakeWindow()
{
    // Held while posting, so a window that removes its wake-up never sees
    // a post still running afterwards.
    std::lock_guard<std::mutex> lock(windowWakeMutex);
    if (windowWake)
        windowWake();
}
