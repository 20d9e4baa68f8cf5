// What the window tests share: the main window on the headless backend with a
// settings file in a temporary folder, and the requests it queues read back
// as their members.
//
// Most tests act as the worker themselves: the window's SocketThread has its
// queues but no thread, the test sets `connected`, takes requests off
// "main2back" and posts replies onto "back2main" (which wakes the window and
// goes through the real reply parsing). The tests with the real worker thread
// and the TLS test peer are in session_test.cpp.
#pragma once

#include "app/veltrop_dlg.hpp"
#include "tests/support/runtime_dir.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/headless/headless_backend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// 2015-09-07 20:12:25 UTC: the session name VT-0907-20.12, "cacert.pem".
constexpr std::time_t kStartTime = 1441656745;

// One request as the worker takes it off "main2back".
struct Request {
    std::string text;
    std::string func;
    std::string cmd;
    std::string sessionid;
    std::map<std::string, std::string> data;
    std::string stream() const;  // the decoded bytes of data "stream"
    long long streampos() const;
};
Request ParseRequest(const std::string& text);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the window (with the real worker thread when `realWorker`).
    void Make(bool realWorker = false);
    // Destroys the window as the program does after its modal run (Stop, the
    // pause, the worker's Stop).
    void Destroy();
    // Runs the window modally with `driver` acting as the user; a stand-in
    // worker counts as disconnected once the driver returns.
    void Run(const ui::HeadlessWindow::Driver& driver);

    // Stand-in worker: the window's SocketThread counts as connected and the
    // test takes the requests.
    void Connect();
    std::vector<Request> TakeRequests();
    // Posts a reply text as if it came from the server, and lets the window
    // handle it.
    void Reply(ui::HeadlessWindow& w, const std::string& text);
    // Types the fields Start needs and presses Start in file mode, choosing
    // `file` in the open-file dialog.
    void StartWithFile(ui::HeadlessWindow& w, const std::string& file, const std::string& session = "S",
                       const std::string& password = "pw");
    // Connects the stand-in worker, starts session "S" on the input file and
    // drops the session check.
    void StartSession(ui::HeadlessWindow& w);
    // Appends bytes to a file.
    static void Append(const std::string& path, const std::string& bytes);
    // Replaces the window's session stream, and reads all of it back.
    void SetCache(const std::string& bytes);
    std::string Cache();

    CVeltropDlg& dlg() { return *dlg_; }
    SocketThread& worker() { return *dlg_->m_pWorker; }
    std::vector<std::string> messages() { return backend.responder().messageTexts(); }

    testsupport::TempDir dir;
    // The stream cache's file goes here, never into the user's own folder.
    testsupport::CacheDirOverride cacheHome;
    CAppSettings settings{dir.file("config/Quorvane/Veltrop.conf")};
    ui::HeadlessBackend backend;
    std::string input = dir.file("input.log");
    // What Make gives the window: a fixed clock, no closing pause, no pair
    // library.
    CVeltropDlg::Options options;

private:
    std::unique_ptr<CVeltropDlg> dlg_;
};

}  // namespace apptest
