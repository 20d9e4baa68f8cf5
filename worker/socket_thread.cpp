#include "worker/socket_thread.hpp"

#include <utility>

#include "platform/log.hpp"

SocketThread::~SocketThread()
{
    Log("removing message queues");
    TextQueue::Remove(main2backName);
    TextQueue::Remove(back2mainName);
    windowMain2back.reset();
    windowBack2main.reset();
    workerMain2back.reset();
    workerBack2main.reset();
}

bool SocketThread::Start(const std::string& server, const std::string& certificateFile)
{
    if (connected)
        return true;
    CreateQueues();
    wake = [this](int value) { WakeWindow(value); };

    std::string::size_type colon = server.find(':');
    if (colon != std::string::npos) {
        host = server.substr(0, colon);
        port = server.substr(colon + 1);
    }
    certFile = certificateFile;
    return true;
}

void SocketThread::CreateQueues()
{
    // A run that crashed leaves its queues behind, and creation would fail
    // on them.
    TextQueue::Remove(main2backName);
    TextQueue::Remove(back2mainName);
    windowMain2back = TextQueue::Create(main2backName);
    windowBack2main = TextQueue::Create(back2mainName);
}

bool SocketThread::SendToWorker(const std::string& text)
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
    return windowMain2back->send(text);
}

std::size_t SocketThread::QueuedRequests() const
{
    return windowMain2back ? windowMain2back->waiting() : 0;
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
    if (!workerBack2main->send(text)) {
        Log("reply of " + std::to_string(text.size()) + " bytes is too large for the queue");
        return;
    }
    if (wake)
        wake(0);
}

void SocketThread::WakeWindow(int)
{
    // Held while posting, so a window that removes its wake-up never sees
    // a post still running afterwards.
    std::lock_guard<std::mutex> lock(windowWakeMutex);
    if (windowWake)
        windowWake();
}
