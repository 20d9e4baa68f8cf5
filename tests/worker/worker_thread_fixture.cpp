/*
 * Runs each worker test from a fresh folder, with the shared queue names removed before and after,
 * and returns to the previous folder afterwards. StartPeer's frame callback runs on the peer's
 * thread, so frames and stopAnswerer are read and written under the mutex, while statuses is
 * filled on the test thread whenever Drain or WaitFor pulls the worker's replies. TearDown undoes
 * SetUp in reverse, ending the worker before its peer.
 */
#include "tests/worker/worker_thread_fixture.hpp"

#include <filesystem>

#include "tests/support/netns.hpp"
#include "tests/support/wait.hpp"
#include "tools/announcer.hpp"

namespace workertest {

namespace fs = std::filesystem;

void WorkerThreadTest::SetUp()
{
    VELTROP_NEEDS_NETNS("starts the worker, whose LAN listener joins a multicast group");
    TextQueue::Remove(SocketThread::main2backName);
    TextQueue::Remove(SocketThread::back2mainName);
    previousFolder = fs::current_path().string();
    workFolder = std::make_unique<testsupport::TempDir>();
    fs::current_path(workFolder->path());
}

void WorkerThreadTest::TearDown()
{
    // The worker goes first: its destructor stops and joins the thread.
    worker.reset();
    peer.reset();
    // previousFolder stays empty when SetUp stopped before recording it, and the temporary folder
    // is left before it is deleted.
    if (!previousFolder.empty())
        fs::current_path(previousFolder);
    workFolder.reset();
    TextQueue::Remove(SocketThread::main2backName);
    TextQueue::Remove(SocketThread::back2mainName);
}

void WorkerThreadTest::TrustAs(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        fs::copy_file(testsupport::Certificates().trustedCa, workFolder->file(name), fs::copy_options::overwrite_existing);
}

void WorkerThreadTest::StartPeer(const testsupport::CertKey& identity, bool answerStop)
{
    tools::TlsPeerConfig config;
    config.certFile = identity.cert;
    config.keyFile = identity.key;
    config.onFrame = [this](std::size_t connection, const std::string& payload) {
        tools::TlsPeer* answerer = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back({connection, payload, std::chrono::steady_clock::now()});
            answerer = stopAnswerer;
        }
        // The answer is sent outside the lock, so the peer's send never runs while the test thread
        // waits on frames.
        if (answerer && payload == connectionStop)
            answerer->sendFrame("{\"func\":\"connection_stop\",\"status\":0}");
    };
    peer = std::make_unique<tools::TlsPeer>(config);
    std::lock_guard<std::mutex> lock(mutex);
    // The answerer can only be set once the peer exists; until then a connection_stop is recorded
    // but not answered.
    stopAnswerer = answerStop ? peer.get() : nullptr;
}

std::string WorkerThreadTest::PeerServer() const
{
    return "127.0.0.1:" + std::to_string(peer->port());
}

void WorkerThreadTest::MakeWorker()
{
    worker = std::make_unique<SocketThread>();
    worker->onConnectionStatus = [this](int, const std::u16string& text, const ArgMap*) {
        statuses.emplace_back(text.begin(), text.end());
    };
}

void WorkerThreadTest::StartWorker(const std::string& server)
{
    MakeWorker();
    worker->Start(server, "cacert.pem");
}

void WorkerThreadTest::Drain()
{
    if (worker)
        worker->DrainReplies();
}

bool WorkerThreadTest::WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    // Every check drains first, so conditions on statuses see the replies the worker posted since
    // the last check.
    return testsupport::WaitUntil(
        [&]() {
            Drain();
            return condition();
        },
        limit);
}

std::vector<Frame> WorkerThreadTest::Frames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frames;
}

std::vector<std::string> WorkerThreadTest::Payloads(std::size_t connection) const
{
    std::vector<std::string> payloads;
    for (const Frame& frame : Frames())
        if (frame.connection == connection)
            payloads.push_back(frame.payload);
    return payloads;
}

int WorkerThreadTest::LoggedStartingWith(const std::string& prefix) const
{
    int count = 0;
    // compare with the prefix length gives 0 only when the line begins with the whole prefix; a
    // shorter line never counts.
    for (const std::string& line : log.lines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

void Announce(const std::string& address)
{
    tools::AnnouncerConfig config;
    config.address = address;
    tools::Announcer(config).announce();
}

}  // namespace workertest
