#include "ui/headless/headless_backend.hpp"

#include "res/resource.hpp"
#include "ui/dialog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui::HeadlessWindow;

constexpr unsigned kWake = ui::kUserMessage + 1;

// A dialog on template 102 that records the events it receives and can be
// told to swallow Escape.
class RecordingDialog : public ui::Dialog {
public:
    explicit RecordingDialog(ui::HeadlessBackend& backend) : Dialog(backend, IDD_VELTROP_DIALOG) {}

    std::vector<std::string> events;
    int ticks = 0;
    int wakes = 0;
    int endAfterWakes = 0;  // ends the dialog at that many wake-ups
    bool swallowEscape = false;

protected:
    bool onInitDialog() override
    {
        events.push_back("init");
        return true;
    }
    void onOk() override { events.push_back("ok"); }
    void onCancel() override
    {
        events.push_back("cancel");
        Dialog::onCancel();
    }
    void onCommand(int id) override { events.push_back("command " + std::to_string(id)); }
    void onTimer(int id) override
    {
        events.push_back("timer " + std::to_string(id));
        ++ticks;
    }
    void onMessage(unsigned message) override
    {
        if (message == kWake && ++wakes == endAfterWakes)
            endDialog(7);
    }
    int preTranslateKeyDown(int key) override
    {
        return swallowEscape && key == ui::kKeyEscape ? 0 : key;
    }
};

class HeadlessTest : public ::testing::Test {
protected:
    // Runs the dialog modally with `driver` acting as the user.
    int run(const HeadlessWindow::Driver& driver)
    {
        backend.setDriver(driver);
        return dialog.doModal();
    }

    ui::HeadlessBackend backend;
    RecordingDialog dialog{backend};
};

// The window exists, with the template's controls and texts, only while the
// modal loop runs; afterwards operations do nothing and handles are dead.
TEST_F(HeadlessTest, WindowExistsOnlyWhileModal)
{
    ui::Window& window = dialog.window();
    ui::WindowHandle handle;
    EXPECT_FALSE(window.exists());
    run([&](HeadlessWindow& w) {
        handle = w.handle();
        EXPECT_TRUE(handle.exists());
        EXPECT_EQ("Skyweave Link 1.1.0.3", w.title());
        EXPECT_EQ("Start", w.text(IDC_START));
        EXPECT_EQ("0", w.text(IDC_TRANSFERRED));
        EXPECT_TRUE(w.controlExists(IDC_INPUT_STATUS));
        EXPECT_FALSE(w.controlExists(4242));
        EXPECT_EQ(IDC_USERNAME, w.focusedControl());  // first tab stop
        w.setIcon(IDR_MAINFRAME);
        EXPECT_EQ(IDR_MAINFRAME, w.icon());
    });
    EXPECT_EQ((std::vector<std::string>{"init", "cancel"}), dialog.events);
    EXPECT_FALSE(window.exists());
    EXPECT_FALSE(window.controlExists(IDC_INPUT_STATUS));
    window.setText(IDC_INPUT_STATUS, "late");
    EXPECT_EQ("", window.text(IDC_INPUT_STATUS));
    EXPECT_FALSE(handle.exists());
    EXPECT_FALSE(handle.post(kWake));
}

// Timer 1 ticks repeatedly until killed; restarting it keeps one tick
// stream; a timer of a destroyed window never fires.
TEST_F(HeadlessTest, PeriodicTimerTicksUntilKilled)
{
    run([&](HeadlessWindow& w) {
        w.setTimer(1, 5);
        w.setTimer(1, 5);
        EXPECT_EQ(5, w.timerPeriod(1));
        ASSERT_TRUE(w.runUntil([&] { return dialog.ticks >= 5; }));
        w.killTimer(1);
        int atKill = dialog.ticks;
        w.runUntil([] { return false; }, 100ms);
        EXPECT_EQ(atKill, dialog.ticks);
        EXPECT_FALSE(w.timerPeriod(1));
        w.fireTimer(1);  // not running: nothing
        EXPECT_EQ(atKill, dialog.ticks);
        w.setTimer(2, 100000);
        w.fireTimer(2);
        EXPECT_EQ("timer 2", dialog.events.back());
    });
}

// Ticks that fall due while the loop is busy are merged, not queued up: after
// a stall of three and a half periods one tick arrives, not a burst of four.
TEST_F(HeadlessTest, LateTicksAreMergedNotQueued)
{
    run([&](HeadlessWindow& w) {
        w.setTimer(1, 100);
        std::this_thread::sleep_for(350ms);  // the loop is busy elsewhere
        const auto before = std::chrono::steady_clock::now();
        w.poll();
        const auto spent = std::chrono::steady_clock::now() - before;
        EXPECT_GE(dialog.ticks, 1);
        // One more only for each whole period that poll itself lasted.
        EXPECT_LE(dialog.ticks, 1 + spent / 100ms);
    });
}

// Dialogs exist only for templates compiled into the program.
TEST(HeadlessDialog, UnknownTemplateIsRefused)
{
    ui::HeadlessBackend backend;
    EXPECT_THROW(ui::Dialog(backend, 103), std::invalid_argument);
}

// Wake-ups posted from two other threads all arrive, each handled on the
// loop's thread, until the dialog ends itself. The posters take the window's
// handle afresh for every post, racing with the window's creation and
// destruction: posts before and after the window's life are refused.
TEST_F(HeadlessTest, WakeUpsPostedFromOtherThreadsAllArrive)
{
    constexpr int kPerThread = 500;
    dialog.endAfterWakes = 2 * kPerThread;
    std::atomic<bool> windowSeen{false};
    auto poster = [&] {
        auto deadline = std::chrono::steady_clock::now() + 30s;
        for (int accepted = 0; accepted < kPerThread && std::chrono::steady_clock::now() < deadline;) {
            if (dialog.window().handle().post(kWake)) {
                ++accepted;
                windowSeen = true;
            } else if (!windowSeen) {
                std::this_thread::yield();
            }
        }
    };
    std::thread first(poster);
    std::thread second(poster);
    int result = run([&](HeadlessWindow& w) { ASSERT_TRUE(w.runUntil([&] { return w.ended(); })); });
    first.join();
    second.join();
    EXPECT_EQ(7, result);
    EXPECT_EQ(2 * kPerThread, dialog.wakes);
    EXPECT_FALSE(dialog.window().handle().post(kWake));
}

// A modal loop with nothing to do waits for a post from another thread; a
// posted close request arrives as Cancel.
TEST_F(HeadlessTest, PostedCloseEndsAModalLoopWithoutDriver)
{
    backend.setDriver(nullptr);
    std::thread closer;
    struct Closer : RecordingDialog {
        using RecordingDialog::RecordingDialog;
        std::thread* thread = nullptr;
        bool onInitDialog() override
        {
            ui::WindowHandle h = window().handle();
            *thread = std::thread([h] {
                std::this_thread::sleep_for(50ms);
                h.post(ui::kCloseMessage);
            });
            return RecordingDialog::onInitDialog();
        }
    } closing(backend);
    closing.thread = &closer;
    EXPECT_EQ(ui::kIdCancel, closing.doModal());
    closer.join();
    EXPECT_EQ((std::vector<std::string>{"init", "cancel"}), closing.events);
}

// Message boxes carry the application name and their kind; questions take
// the scripted answer; an unscripted question fails the run loudly.
TEST_F(HeadlessTest, MessageBoxesAreScriptedAndRecorded)
{
    ui::Responder& responder = backend.responder();
    responder.answerNext(ui::kIdYes);
    responder.answerNext(ui::kIdNo);
    run([&](HeadlessWindow&) {
        dialog.messageBox("Password required.");
        EXPECT_TRUE(dialog.askYesNo("Exit now?"));
        EXPECT_FALSE(dialog.askYesNo("Exit now?"));
    });
    ASSERT_EQ(3u, responder.messageBoxes().size());
    EXPECT_EQ("Veltrop", responder.messageBoxes()[0].caption);
    EXPECT_EQ(ui::MessageBoxKind::ok, responder.messageBoxes()[0].kind);
    EXPECT_EQ(ui::MessageBoxKind::yesNo, responder.messageBoxes()[1].kind);
    EXPECT_EQ((std::vector<std::string>{"Password required.", "Exit now?", "Exit now?"}),
              responder.messageTexts());

    EXPECT_THROW(run([&](HeadlessWindow&) { dialog.askYesNo("Unexpected?"); }), std::logic_error);
    EXPECT_FALSE(dialog.window().exists());
}

// The open-file dialog answers with the scripted path or a cancel, and
// records its initial file name.
TEST_F(HeadlessTest, OpenFileDialogIsScripted)
{
    backend.responder().chooseNextFile(std::string("/data/feed.log"));
    backend.responder().chooseNextFile(std::nullopt);
    run([&](HeadlessWindow&) {
        EXPECT_EQ("/data/feed.log", dialog.openFile("/data/"));
        EXPECT_FALSE(dialog.openFile("/data/"));
        EXPECT_THROW(dialog.openFile(""), std::logic_error);
    });
    EXPECT_EQ((std::vector<std::string>{"/data/", "/data/", ""}), backend.responder().openFileRequests());
}

// The server combo is sorted without regard to case and starts with the
// template's two items; the user list keeps insertion order; selections are
// by index and follow their item when one is inserted before it.
TEST_F(HeadlessTest, ListAndComboSemantics)
{
    run([&](HeadlessWindow& w) {
        ASSERT_EQ(2, w.count(IDC_SERVER));
        EXPECT_EQ("LAN:4020", w.itemText(IDC_SERVER, 0));
        EXPECT_EQ("localhost:4020", w.itemText(IDC_SERVER, 1));
        EXPECT_EQ("", w.text(IDC_SERVER));

        struct Case {
            const char* item;
            int index;
        };
        for (Case c : {Case{"zeta:1", 2}, Case{"Alpha:1", 0}, Case{"lan:9", 2}, Case{"beta:1", 1}})
            EXPECT_EQ(c.index, w.addString(IDC_SERVER, c.item)) << c.item;

        w.setCurrentSelection(IDC_SERVER, 3);
        EXPECT_EQ("lan:9", w.text(IDC_SERVER));
        EXPECT_EQ(1, w.addString(IDC_SERVER, "b"));
        EXPECT_EQ(4, w.currentSelection(IDC_SERVER));
        EXPECT_EQ("lan:9", w.itemText(IDC_SERVER, 4));
        EXPECT_TRUE(w.type(IDC_SERVER, "edited:1"));
        EXPECT_EQ("edited:1", w.text(IDC_SERVER));

        for (const char* user : {"zed (host)", "anna", "mo"})
            w.addString(IDC_USERS, user);
        EXPECT_EQ("zed (host)", w.itemText(IDC_USERS, 0));
        EXPECT_EQ("mo", w.itemText(IDC_USERS, 2));
        EXPECT_EQ(-1, w.currentSelection(IDC_USERS));
        EXPECT_TRUE(w.select(IDC_USERS, 2));
        EXPECT_EQ(2, w.currentSelection(IDC_USERS));
        EXPECT_FALSE(w.select(IDC_USERS, 3));
        w.setCurrentSelection(IDC_USERS, 5);
        EXPECT_EQ(-1, w.currentSelection(IDC_USERS));
        w.setCurrentSelection(IDC_USERS, 1);
        w.resetContent(IDC_USERS);
        EXPECT_EQ(0, w.count(IDC_USERS));
        EXPECT_EQ(-1, w.currentSelection(IDC_USERS));
        EXPECT_EQ(-1, w.addString(IDC_START, "not a box"));
    });
}

// Clicks: radio buttons of one group exclude each other, the check box
// toggles, every click reports its id; disabled or hidden controls ignore
// clicks; the radio group helpers read and write the group.
TEST_F(HeadlessTest, ClicksOnButtonsAndGroups)
{
    run([&](HeadlessWindow& w) {
        dialog.checkRadio(IDC_RADIO_COM, IDC_RADIO_FILE, IDC_RADIO_COM);
        EXPECT_EQ(IDC_RADIO_COM, dialog.checkedRadio(IDC_RADIO_COM, IDC_RADIO_FILE));
        EXPECT_TRUE(w.click(IDC_RADIO_FILE));
        EXPECT_FALSE(w.isChecked(IDC_RADIO_COM));
        EXPECT_EQ(IDC_RADIO_FILE, dialog.checkedRadio(IDC_RADIO_COM, IDC_RADIO_FILE));
        EXPECT_TRUE(w.click(IDC_PUBLIC));
        EXPECT_TRUE(w.isChecked(IDC_PUBLIC));
        EXPECT_TRUE(w.click(IDC_PUBLIC));
        EXPECT_FALSE(w.isChecked(IDC_PUBLIC));
        EXPECT_TRUE(w.click(IDC_START));
        w.enable(IDC_STOP, false);
        EXPECT_FALSE(w.click(IDC_STOP));
        w.show(IDC_REMOVE, false);
        EXPECT_FALSE(w.click(IDC_REMOVE));
        EXPECT_FALSE(w.click(IDC_INPUT_STATUS));  // a label
        dialog.checkRadio(IDC_RADIO_COM, IDC_RADIO_FILE, 0);
        EXPECT_EQ(0, dialog.checkedRadio(IDC_RADIO_COM, IDC_RADIO_FILE));
    });
    EXPECT_EQ((std::vector<std::string>{"init", "command 1016", "command 1012", "command 1012",
                                        "command 1005", "cancel"}),
              dialog.events);
}

// Escape cancels unless the dialog swallows it; Enter clicks the focused
// push button and otherwise confirms.
TEST_F(HeadlessTest, EscapeAndEnter)
{
    dialog.swallowEscape = true;
    run([&](HeadlessWindow& w) {
        w.pressKey(ui::kKeyEscape);
        EXPECT_FALSE(w.ended());
        w.setFocus(IDC_JOBNAME);
        w.pressKey(ui::kKeyReturn);
        w.setFocus(IDC_SHOW_PASSWORD);
        w.pressKey(ui::kKeyReturn);
    });
    EXPECT_EQ((std::vector<std::string>{"init", "ok", "command 1018", "cancel"}), dialog.events);

    dialog.swallowEscape = false;
    dialog.events.clear();
    EXPECT_EQ(ui::kIdCancel, run([&](HeadlessWindow& w) { w.pressKey(ui::kKeyEscape); }));
    EXPECT_EQ((std::vector<std::string>{"init", "cancel"}), dialog.events);
}

// The up-down control moves its buddy field within its range.
TEST_F(HeadlessTest, UpDownWritesItsBuddyWithinRange)
{
    run([&](HeadlessWindow& w) {
        w.setRange(IDC_PORT_SPIN, 1, 100);
        EXPECT_EQ(std::make_pair(1, 100), w.range(IDC_PORT_SPIN));
        struct Case {
            const char* before;
            int steps;
            const char* after;
        };
        for (Case c : {Case{"20", 1, "21"}, Case{"100", 1, "100"}, Case{"", -1, "1"}, Case{"7", -10, "1"}}) {
            w.setText(IDC_PORT, c.before);
            EXPECT_TRUE(w.spin(IDC_PORT_SPIN, c.steps));
            EXPECT_EQ(c.after, w.text(IDC_PORT)) << c.before << " " << c.steps;
        }
    });
}

}  // namespace
