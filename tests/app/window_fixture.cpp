#include "tests/app/window_fixture.hpp"

#include "res/resource.hpp"
#include "tests/support/netns.hpp"
#include "tools/message.hpp"
#include "tools/stream_chunks.hpp"
#include "worker/text_queue.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>

namespace apptest {

std::string Request::stream() const
{
    const auto it = data.find("stream");
    // A missing "stream" key and a value that DecodeStream cannot decode both give an empty
    // string.
    return it == data.end() ? std::string() : tools::DecodeStream(it->second).value_or("");
}

long long Request::streampos() const
{
    const auto it = data.find("streampos");
    // -1 marks a missing key; text with no leading digits reads as 0 through atoll.
    return it == data.end() ? -1 : std::atoll(it->second.c_str());
}

Request ParseRequest(const std::string& text)
{
    Request request;
    request.text = text;
    // Text that FromWire rejects leaves every member but `text` empty, and absent optional fields
    // default to empty.
    if (const std::optional<tools::Message> message = tools::FromWire(text)) {
        request.func = message->func;
        request.cmd = message->cmd.value_or("");
        request.sessionid = message->sessionid.value_or("");
        request.data = message->data.value_or(tools::TextMap{});
    }
    return request;
}

void WindowTest::SetUp()
{
    VELTROP_NEEDS_NETNS("the window's worker object joins the LAN announcement group");
    TextQueue::Remove(SocketThread::main2backName);
    TextQueue::Remove(SocketThread::back2mainName);
    setenv("TZ", "UTC", 1);
    SessionPassword().clear();
    // Opening the stream without append truncates, so each test starts with an existing, empty
    // input file.
    std::ofstream(input).flush();
    options.clock = [] { return kStartTime; };
    options.closePauseMs = 0;
    options.pairLibrary.m_strName = dir.file("no-pair-library.so");
}

void WindowTest::Destroy()
{
    dlg_.reset();
}

void WindowTest::TearDown()
{
    // With no window made, the queues are left as SetUp left them.
    if (!dlg_)
        return;
    Destroy();
    TextQueue::Remove(SocketThread::main2backName);
    TextQueue::Remove(SocketThread::back2mainName);
}

void WindowTest::Make(bool realWorker)
{
    options.startWorker = realWorker;
    dlg_ = std::make_unique<CVeltropDlg>(backend, settings, options);
}

void WindowTest::Run(const ui::HeadlessWindow::Driver& driver)
{
    if (!dlg_)
        Make();
    if (options.startWorker) {
        backend.setDriver(driver);
    } else {
        // The stand-in worker leaves with the driver, also after a failed
        // assertion: closing must not queue requests for it or find it still
        // connected when it stops.
        backend.setDriver([this, driver](ui::HeadlessWindow& w) {
            driver(w);
            worker().connected = false;
        });
    }
    dlg_->doModal();
}

void WindowTest::Connect()
{
    worker().OpenWorkerQueues();
    worker().connected = true;
}

std::vector<Request> WindowTest::TakeRequests()
{
    std::vector<Request> requests;
    std::string text;
    // Drains every queued request, so a later call sees only requests made after this one.
    while (worker().TakeRequest(text))
        requests.push_back(ParseRequest(text));
    return requests;
}

void WindowTest::Reply(ui::HeadlessWindow& w, const std::string& text)
{
    worker().PostToWindow(text);
    // Polling lets the window handle the posted reply before the test checks its controls.
    w.poll();
}

void WindowTest::StartSession(ui::HeadlessWindow& w)
{
    Connect();
    StartWithFile(w, input, "S");
    TakeRequests();
}

void WindowTest::StartWithFile(ui::HeadlessWindow& w, const std::string& file, const std::string& session,
                               const std::string& password)
{
    w.click(IDC_RADIO_FILE);
    w.type(IDC_JOBNAME, session);
    w.type(IDC_PASSWORD, password);
    w.type(IDC_USERNAME, "U");
    backend.responder().chooseNextFile(file);
    w.click(IDC_START);
}

void WindowTest::Append(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::app | std::ios::binary) << bytes;
}

void WindowTest::SetCache(const std::string& bytes)
{
    // Clearing first makes this a replacement rather than an append to the old stream.
    dlg().m_cache.clear();
    dlg().m_cache.append(bytes);
}

std::string WindowTest::Cache()
{
    std::string bytes(dlg().m_cache.size(), '\0');
    // Shrinks to the count read actually returned.
    bytes.resize(dlg().m_cache.read(0, bytes.size(), bytes.data()));
    return bytes;
}

}  // namespace apptest
