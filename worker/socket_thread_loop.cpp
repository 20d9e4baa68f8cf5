// The worker thread of SocketThread: connection attempts, the service passes
// inside a connection, keepalives, the failure notice and the LAN switch.
// Everything here runs on the worker thread; the window thread only sets
// stopRequested and reads connected (Stop clears it too, when the worker
// does not end in time).
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "net/ssl_client.hpp"
#include "platform/log.hpp"
#include "worker/socket_thread.hpp"

namespace {

std::int64_t NowSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// When NowSeconds() will first be more than `after` seconds past `since`, on
// the steady clock; never further off than that many seconds and one, however
// the system clock is set.
std::chrono::steady_clock::time_point SecondsPast(std::int64_t since, std::chrono::seconds after)
{
    using namespace std::chrono;
    const auto due = system_clock::from_time_t(static_cast<std::time_t>(since + after.count() + 1));
    const auto left = std::clamp<system_clock::duration>(due - system_clock::now(), system_clock::duration::zero(),
                                                         after + seconds(1));
    return steady_clock::now() + left;
}

}  // namespace

void SocketThread::ThreadEntry(SocketThread* starter)
{
    // Named, so that per-thread tools (top -H, /proc) tell it apart.
    pthread_setname_np(pthread_self(), threadName);
    // A worker object already being torn down (or replaced) runs nothing.
    if (current.load() == starter)
        starter->ThreadMain();
    else
        starter->SignalEnded();
}

void SocketThread::ThreadMain()
{
    try {
        OpenWorkerQueues();
    } catch (const std::exception& e) {
        // Without its queues the worker can neither take requests nor answer.
        Log(e.what());
        SignalEnded();
        return;
    }
    connected = false;

    // Attempts since the last service pass.
    int failureCount = 0;
    while (!stopRequested) {
        try {
            Attempt(failureCount);
        } catch (const std::exception& e) {
            // Our own "Connection error" and "Socket error", and failures of
            // the LAN poll or the final flush: each ends the attempt.
            Log(e.what());
        }
        SwitchToHeardServer();
        DropClient();
        if (++failureCount >= repeatedFailures)
            PostToWindow(std::string(failureNoticeText));
        if (stopRequested)
            break;
        PauseUnlessStopping(reconnectPause);
    }
    SignalEnded();
    Log("Network communication terminated");
}

// One connection attempt: connect, serve until the link is lost or a stop is
// requested with nothing left to forward, then flush.
void SocketThread::Attempt(int& failureCount)
{
    if (lanListener.socket) {
        std::lock_guard<std::mutex> lock(serverMutex);
        lanListener.ioService.poll();
    }

    if (!Connect()) {
        ReportFailure();
        throw std::runtime_error("Connection error");
    }

    for (;;) {
        // Texts queued before the stop still go out.
        if (stopRequested && !RequestWaiting())
            break;
        failureCount = 0;
        if (ServiceOnce() == PassOutcome::linkLost && !stopRequested)
            Reconnect();
        if (LinkUp())
            continue;
        // The attempt ends even when nobody gets the notice: without a link
        // the queued texts could never be taken, and this loop would spin
        // until the end of time.
        if (WindowListening() && !failureReported)
            ReportFailure();
        throw std::runtime_error("Socket error");
    }

    if (client)
        client->poll(true);
    Log("Socket thread quitting");
}

bool SocketThread::Connect()
{
    DropClient();
    try {
        client = std::make_unique<SSLclient>(this);
        connected = true;
        client->write(BuildRequest(nullptr, funcs::connectionStart, nullptr));
        lastKeepalive = NowSeconds();
    } catch (const std::exception& e) {
        Log(e.what());
        DropClient();
    }
    return connected;
}

void SocketThread::SendKeepalive()
{
    if (!connected)
        return;
    if (client)
        client->write(std::string(keepaliveText));
    lastKeepalive = NowSeconds();
}

// One pass: forward one request or send a keepalive, then let the client send
// it and pause, handling a reply that arrives meanwhile. A pass with nothing
// to send then goes on waiting until there is something to do, so an idle
// link costs no wake-ups; a busy one keeps its pace of one request per pause.
SocketThread::PassOutcome SocketThread::ServiceOnce()
{
    bool linkUp = false;
    try {
        if (!connected)
            throw std::runtime_error("not connected");
        if (client) {
            std::string text;
            bool sent = true;
            if (TakeRequest(text))
                client->write(std::move(text));
            else if (NowSeconds() > lastKeepalive + keepaliveAfter.count())
                SendKeepalive();
            else
                sent = false;
            client->serve(passPause);
            if (!sent)
                WaitForWork();
            linkUp = client->connected;
        }
    } catch (const std::exception& e) {
        Log(e.what());
    }
    return linkUp ? PassOutcome::linkUp : PassOutcome::linkLost;
}

// Only a pass that sent nothing clears the signal, so a busy link pays no
// system call for it. Cleared before the last look, so that a request queued
// or a Stop made from then on ends the wait.
void SocketThread::WaitForWork()
{
    workSignal.clear();
    if (!RequestWaiting() && !stopRequested)
        client->waitForWork(SecondsPast(lastKeepalive, keepaliveAfter));
}

void SocketThread::Reconnect()
{
    DropClient();
    if (PauseUnlessStopping(reconnectPause))
        Connect();
}

bool SocketThread::LinkUp() const
{
    return connected && client && client->connected;
}

bool SocketThread::WindowListening()
{
    return current.load() != nullptr;
}

void SocketThread::DropClient()
{
    client.reset();
    connected = false;
}

void SocketThread::ReportFailure()
{
    PostToWindow(std::string(failureNoticeText));
    failureReported = true;
}

// After a failed attempt an announced LAN server takes over for the rest of
// the run; the configured port stays.
void SocketThread::SwitchToHeardServer()
{
    if (lanListener.heardAddress.empty())
        return;
    std::lock_guard<std::mutex> lock(serverMutex);
    host = lanListener.heardAddress;
    certFile = lanCertFile;
}

bool SocketThread::PauseUnlessStopping(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(stopMutex);
    return !stopSignal.wait_for(lock, pause, [this]() { return stopRequested.load(); });
}

void SocketThread::SignalEnded()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        workerEnded = true;
    }
    stopSignal.notify_all();
}
