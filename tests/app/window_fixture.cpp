#include "tests/app/window_fixture.hpp"

#include "app/text_forms.hpp"
#include "json/json_text.hpp"
#include "json/json_value.hpp"
#include "res/resource.hpp"
#include "worker/text_queue.hpp"

#include <cstdlib>
#include <fstream>

namespace apptest {

namespace {

std::string Narrow(const JsonValue& value)
{
    return WideToWindow(value.string);
}

std::string Base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const auto value = alphabet.find(c);
        if (value == std::string::npos)
            continue;
        bits = (bits << 6) | unsigned(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += char((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace

std::string Request::stream() const
{
    const auto it = data.find("stream");
    return it == data.end() ? std::string() : Base64Decode(it->second);
}

long long Request::streampos() const
{
    const auto it = data.find("streampos");
    return it == data.end() ? -1 : std::atoll(it->second.c_str());
}

Request ParseRequest(const std::string& text)
{
    Request request;
    request.text = text;
    const std::unique_ptr<JsonValue> value = ParseText(text.c_str());
    if (!value)
        return request;
    for (const auto& [key, member] : value->object) {
        if (key == u"func")
            request.func = Narrow(*member);
        else if (key == u"cmd")
            request.cmd = Narrow(*member);
        else if (key == u"sessionid")
            request.sessionid = Narrow(*member);
        else if (key == u"data")
            for (const auto& [name, entry] : member->object)
                request.data[WideToWindow(name)] = Narrow(*entry);
    }
    return request;
}

void WindowTest::SetUp()
{
    // The window's worker object joins the LAN announcement group.
    if (!std::getenv("VELTROP_NETNS"))
        GTEST_SKIP() << "needs the loopback-only namespace: run under scripts/in-netns.sh";
    TextQueue::Remove(SocketThread::main2backName);
    TextQueue::Remove(SocketThread::back2mainName);
    setenv("TZ", "UTC", 1);
    SessionPassword().clear();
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
    backend.setDriver(driver);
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
    while (worker().TakeRequest(text))
        requests.push_back(ParseRequest(text));
    return requests;
}

void WindowTest::Reply(ui::HeadlessWindow& w, const std::string& text)
{
    worker().PostToWindow(text);
    w.poll();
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

}  // namespace apptest
