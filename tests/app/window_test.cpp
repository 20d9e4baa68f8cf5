// The main window through the headless backend, with the test acting as the
// worker: controls, Start validation, Stop, Remove, "?", the server switch,
// the connection status and the session replies.
#include "app/veltrop_dlg.hpp"

#include "res/resource.hpp"
#include "tests/app/window_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using apptest::Request;
using ui::HeadlessWindow;

class MainWindowTest : public apptest::WindowTest {};

// Initialisation fills the controls from the settings, except the session
// name, which is always the default of the start minute; Escape does nothing
// and Enter keeps the window open.
TEST_F(MainWindowTest, InitialisationEscapeAndEnter)
{
    settings.m_strJobname = "stored";
    settings.m_nPort = 33;
    settings.m_strUsername = "anna";
    settings.m_bPublic = false;
    Run([&](HeadlessWindow& w) {
        EXPECT_EQ("Skyweave Link 1.1.0.3", w.title());
        EXPECT_EQ(IDR_MAINFRAME, w.icon());
        EXPECT_EQ("Waiting...", w.text(IDC_INPUT_STATUS));
        EXPECT_EQ("Initializing...", w.text(IDC_SESSION_STATUS));
        EXPECT_EQ(250, w.timerPeriod(1));
        EXPECT_EQ(std::make_pair(1, 100), w.range(IDC_PORT_SPIN));
        EXPECT_EQ("localhost:4020", w.text(IDC_SERVER));
        EXPECT_EQ("VT-0907-20.12", w.text(IDC_JOBNAME));
        EXPECT_EQ("33", w.text(IDC_PORT));
        EXPECT_EQ("anna", w.text(IDC_USERNAME));
        EXPECT_FALSE(w.isChecked(IDC_PUBLIC));
        EXPECT_TRUE(w.isChecked(IDC_RADIO_COM));

        w.pressKey(ui::kKeyEscape);
        EXPECT_FALSE(w.ended());
        w.click(IDC_RADIO_FILE);
        w.click(IDC_PUBLIC);
        w.setFocus(IDC_JOBNAME);
        w.pressKey(ui::kKeyReturn);
        EXPECT_FALSE(w.ended());
        EXPECT_EQ(1, settings.m_nType);  // Enter saved the control values
        EXPECT_TRUE(settings.m_bPublic);
    });
    EXPECT_EQ("VT-0907-20.12", settings.m_strJobname);
    EXPECT_EQ("cacert.pem", dlg().CertificateFile());  // started before the changeover
}

// Start checks, in order, the connection, the password, the session name and
// the characters of both. Each failing check shows its message and queues
// nothing; a missing password or session name takes the focus to its field,
// the other failures leave it on Start. The user name is never checked.
TEST_F(MainWindowTest, StartValidationInOrder)
{
    struct Case {
        bool connected;
        const char* password;
        const char* session;
        const char* message;
        int focus;  // 0: the focus stays on the Start button
    };
    const std::string invalid = "Do not use invalid characters: #<$+%>!'&*|{?\"=}/:\\@";
    const Case cases[] = {
        {false, "pw", "S", "No connection available.", 0},
        {true, "", "S", "Password required.", IDC_PASSWORD},
        {true, "pw", "", "Session name required.", IDC_JOBNAME},
        {true, "pw", "a:b", invalid.c_str(), 0},
        {true, "pw", "a\\b", invalid.c_str(), 0},
        {true, "p&w", "S", invalid.c_str(), 0},
        {true, "pw", "S@", invalid.c_str(), 0},
    };
    Run([&](HeadlessWindow& w) {
        worker().OpenWorkerQueues();
        for (const Case& c : cases) {
            backend.responder().clearRecords();
            worker().connected = c.connected;
            w.type(IDC_PASSWORD, c.password);
            w.type(IDC_JOBNAME, c.session);
            w.type(IDC_USERNAME, "any #<$ name");
            w.setFocus(IDC_START);
            w.click(IDC_START);
            EXPECT_EQ(std::vector<std::string>{c.message}, messages()) << c.session << " " << c.password;
            EXPECT_EQ(c.focus ? c.focus : IDC_START, w.focusedControl()) << c.message;
            EXPECT_TRUE(TakeRequests().empty()) << c.message;
            EXPECT_EQ("Waiting...", w.text(IDC_INPUT_STATUS));
        }
    });
}

// A file Start opens the file, resets the counters to empty text and checks
// the session name; the open-file dialog starts in the last file's folder;
// cancelling it ends the command with the old device gone.
TEST_F(MainWindowTest, StartInFileMode)
{
    settings.m_strFolder = "/var/log/old.log";
    Run([&](HeadlessWindow& w) {
        Connect();
        SetCache("old");
        StartWithFile(w, input, "S");
        EXPECT_EQ("input opened", w.text(IDC_INPUT_STATUS));
        EXPECT_EQ("", w.text(IDC_BYTES_RECEIVED));
        EXPECT_EQ("", w.text(IDC_TRANSFERRED));
        EXPECT_EQ("", Cache());
        EXPECT_EQ(input, settings.m_strFolder);
        EXPECT_EQ("S", settings.m_strJobname);
        EXPECT_EQ("U", settings.m_strUsername);
        const std::vector<Request> requests = TakeRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(R"({"func":"session_check","sessionid":"S"})", requests[0].text);

        backend.responder().chooseNextFile(std::nullopt);
        w.click(IDC_START);
        EXPECT_EQ(nullptr, dlg().m_pComm);
        EXPECT_EQ("input opened", w.text(IDC_INPUT_STATUS));
        EXPECT_TRUE(TakeRequests().empty());
    });
    EXPECT_EQ((std::vector<std::string>{"/var/log/", dir.path() + "/"}), backend.responder().openFileRequests());
}

// In COM mode without the pair library the typed port is opened directly; a
// port that cannot be opened gives "input error." and no session check.
TEST_F(MainWindowTest, StartInComModeWithoutPort)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        for (const char* typed : {"99", "x"}) {
            w.type(IDC_PORT, typed);
            w.type(IDC_PASSWORD, "pw");
            w.click(IDC_START);
            EXPECT_EQ("input error.", w.text(IDC_INPUT_STATUS));
            EXPECT_TRUE(TakeRequests().empty());
        }
        EXPECT_EQ(0, settings.m_nPort);  // no digits read as 0
    });
}

// The session replies: a free name opens with the flags of the window; a
// name in use warns once and joins as alternate provider on the second try;
// another name warns again; failures show the error text or nothing.
TEST_F(MainWindowTest, WayIntoTheSession)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        Reply(w, R"({"func":"session_check","status":0,"sessionid":"S"})");
        std::vector<Request> requests = TakeRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(R"({"data":{"password":"pw","sessionflags":"28","username":"U"},"func":"session_open","sessionid":"S"})",
                  requests[0].text);
        Reply(w, R"({"func":"session_open","status":0,"sessionid":"S"})");
        EXPECT_EQ("Session S opened", w.text(IDC_SESSION_STATUS));

        // In use: warn, then join on the second check of the same name.
        Reply(w, R"({"func":"session_check","status":1,"sessionid":"S"})");
        EXPECT_EQ("Session name in use. Hit start to join as alternate provider.", w.text(IDC_SESSION_STATUS));
        EXPECT_TRUE(TakeRequests().empty());
        w.click(IDC_PUBLIC);  // not public any more
        w.type(IDC_PASSWORD, "");
        Reply(w, R"({"func":"session_check","status":1,"sessionid":"S"})");
        requests = TakeRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("session_open", requests[0].func);
        EXPECT_EQ("16", requests[0].data["sessionflags"]);
        EXPECT_EQ("", requests[0].data["password"]);

        // Another name is reported again.
        w.type(IDC_PASSWORD, "pw");
        StartWithFile(w, input, "T");
        TakeRequests();
        Reply(w, R"({"func":"session_check","status":1,"sessionid":"T"})");
        EXPECT_EQ("Session name in use. Hit start to join as alternate provider.", w.text(IDC_SESSION_STATUS));
        EXPECT_TRUE(TakeRequests().empty());

        Reply(w, R"({"func":"session_open","status":3,"err":"bad name","sessionid":"T"})");
        EXPECT_EQ("Session error:bad name", w.text(IDC_SESSION_STATUS));
        Reply(w, R"({"func":"session_open","status":3,"sessionid":"T"})");
        EXPECT_EQ("Session error:", w.text(IDC_SESSION_STATUS));
        Reply(w, R"({"func":"session_disconnect","cmd":"session_disconnect","status":0,"sessionid":"T"})");
        EXPECT_EQ("Session disconnected.", w.text(IDC_SESSION_STATUS));
    });
}

// Connection outcomes; "LAN Connected" when the worker's host is the
// address heard on the local network.
TEST_F(MainWindowTest, ConnectionStatus)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        Reply(w, R"({"func":"connection_start","status":0})");
        EXPECT_EQ("Connected", w.text(IDC_SESSION_STATUS));
        Reply(w, "{\"func\":\"connection_start\", \"status\":1}\n");
        EXPECT_EQ("Connection offline", w.text(IDC_SESSION_STATUS));
        worker().lanListener.heardAddress = "10.1.2.3";
        worker().host = "10.1.2.3";
        Reply(w, R"({"func":"connection_start","status":0})");
        EXPECT_EQ("LAN Connected", w.text(IDC_SESSION_STATUS));
    });
}

// Stop leaves the session and closes the input, also when not connected;
// the caches stay.
TEST_F(MainWindowTest, Stop)
{
    Run([&](HeadlessWindow& w) {
        StartSession(w);
        SetCache("kept");
        w.click(IDC_STOP);
        const std::vector<Request> requests = TakeRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(R"({"func":"session_disconnect","sessionid":"S"})", requests[0].text);
        EXPECT_EQ("Session disconnected", w.text(IDC_SESSION_STATUS));
        EXPECT_EQ("input closed", w.text(IDC_INPUT_STATUS));
        EXPECT_FALSE(dlg().m_pComm->m_bOpen);
        EXPECT_EQ("kept", Cache());
    });
}

// The user list follows the server's order of identifiers, keeps the
// selection by index, shows the server's bytes as sent; Remove ignores no
// selection and the host, and revokes anyone else by identifier.
TEST_F(MainWindowTest, UsersAndRemove)
{
    Run([&](HeadlessWindow& w) {
        Connect();
        w.type(IDC_JOBNAME, "S");
        w.type(IDC_PASSWORD, "pw");
        Reply(w, "{\"func\":\"session_cmd\",\"cmd\":\"users\",\"status\":0,\"sessionid\":\"S\","
                 "\"data\":{\"p3\":\"zed\",\"p1\":\"anna (host)\",\"p2\":\"Zo\xc3\xab\",\"p4\":\"mo\"}}");
        ASSERT_EQ(4, w.count(IDC_USERS));
        EXPECT_EQ("anna (host)", w.itemText(IDC_USERS, 0));
        EXPECT_EQ("Zo\xc3\xab", w.itemText(IDC_USERS, 1));
        EXPECT_EQ("zed", w.itemText(IDC_USERS, 2));
        EXPECT_EQ((std::vector<std::u16string>{u"p1", u"p2", u"p3", u"p4"}), dlg().m_userIds);

        w.click(IDC_REMOVE);  // nothing selected
        w.select(IDC_USERS, 0);
        w.click(IDC_REMOVE);  // the host
        EXPECT_TRUE(TakeRequests().empty());

        w.select(IDC_USERS, 2);
        settings.m_strJobname = "S";
        w.click(IDC_REMOVE);
        const std::vector<Request> requests = TakeRequests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(R"({"cmd":"revoke","data":{"licenseid":"p3"},"func":"session_cmd","sessionid":"S"})",
                  requests[0].text);

        Reply(w, R"({"func":"session_cmd","cmd":"users","status":0,"data":{"a":"1","b":"2","c":"3"}})");
        EXPECT_EQ(2, w.currentSelection(IDC_USERS));
        Reply(w, R"({"func":"session_cmd","cmd":"users","status":0,"data":{"a":"1"}})");
        EXPECT_EQ(-1, w.currentSelection(IDC_USERS));
        Reply(w, R"({"func":"session_cmd","cmd":"users","status":0,"data":{}})");
        EXPECT_EQ(0, w.count(IDC_USERS));
        EXPECT_TRUE(dlg().m_userIds.empty());
    });
}

// "?" shows the password of the last Start that found a connection, not the
// field's current text.
TEST_F(MainWindowTest, ShowPassword)
{
    Run([&](HeadlessWindow& w) {
        w.click(IDC_SHOW_PASSWORD);
        w.type(IDC_PASSWORD, "unseen");
        w.click(IDC_START);  // not connected: the password is not taken
        w.click(IDC_SHOW_PASSWORD);
        Connect();
        w.type(IDC_PASSWORD, "first");
        w.type(IDC_JOBNAME, "");
        w.click(IDC_START);  // fails later, on the name
        w.type(IDC_PASSWORD, "second");
        w.click(IDC_SHOW_PASSWORD);
    });
    EXPECT_EQ((std::vector<std::string>{"Password: ", "No connection available.", "Password: ",
                                        "Session name required.", "Password: first"}),
              messages());
}

// An edited server address asks to exit at every save; No keeps the old
// server and Start goes on; Yes takes the new one and closes the window.
TEST_F(MainWindowTest, ServerSwitchQuestion)
{
    const std::string question = "You must exit and re-start to switch to a different server. Exit now?";
    backend.responder().answerNext(ui::kIdNo);
    backend.responder().answerNext(ui::kIdNo);
    backend.responder().answerNext(ui::kIdYes);
    Run([&](HeadlessWindow& w) {
        Connect();
        w.type(IDC_SERVER, "other:4020");
        w.pressKey(ui::kKeyReturn);
        EXPECT_EQ("localhost:4020", settings.m_strServer);
        StartWithFile(w, input, "S");
        EXPECT_EQ("session_check", TakeRequests().at(0).func);
        w.setFocus(IDC_JOBNAME);
        w.pressKey(ui::kKeyReturn);
        ASSERT_TRUE(w.runUntil([&] { return w.ended(); }, std::chrono::seconds(10)));
    });
    EXPECT_EQ((std::vector<std::string>{question, question, question}), messages());
    EXPECT_EQ("other:4020", settings.m_strServer);
}

// Closing the window takes an edited server without asking.
TEST_F(MainWindowTest, ClosingTakesEditedServer)
{
    Run([&](HeadlessWindow& w) { w.type(IDC_SERVER, "LAN:4020"); });
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ("LAN:4020", settings.m_strServer);
}

}  // namespace
