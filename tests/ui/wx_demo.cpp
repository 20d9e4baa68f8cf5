// A small program that shows dialog template 102 through the wxWidgets
// backend, for the window test under Xvfb. It reports on stdout what the
// dialog receives: each key-down it sees first, Enter (OK), wake-ups, and on
// Cancel the user name field's text before it ends.
//
// Signals stand in for another thread of the program: SIGUSR1 posts a wake-up
// and SIGTERM posts a close request, both from a thread of their own through
// the window handle.
#include "res/resource.hpp"
#include "ui/dialog.hpp"
#include "ui/wx/wx_backend.hpp"

#include <wx/app.h>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

namespace {

constexpr unsigned kWake = ui::kUserMessage + 1;

void report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class DemoDialog : public ui::Dialog {
public:
    explicit DemoDialog(ui::Backend& backend) : Dialog(backend, IDD_VELTROP_DIALOG) {}
    ~DemoDialog() override
    {
        // Wakes the signal thread so it sees the window is gone and ends.
        if (signals_.joinable()) {
            pthread_kill(signals_.native_handle(), SIGUSR2);
            signals_.join();
        }
    }

protected:
    bool onInitDialog() override
    {
        checkOperations();
        ui::Window& w = window();
        w.setIcon(IDR_MAINFRAME);
        w.setText(IDC_INPUT_STATUS, "Waiting...");
        w.setText(IDC_SESSION_STATUS, "Initializing...");
        w.setTimer(1, 250);
        w.setRange(IDC_PORT_SPIN, 1, 100);
        w.addString(IDC_SERVER, "localhost:4020");
        w.addString(IDC_SERVER, "LAN:4020");
        w.setText(IDC_SERVER, "localhost:4020");
        w.setText(IDC_PORT, "20");
        w.setText(IDC_JOBNAME, "VT-1212-14.00");
        w.setChecked(IDC_PUBLIC, true);
        checkRadio(IDC_RADIO_COM, IDC_RADIO_FILE, IDC_RADIO_COM);
        for (const char* user : {"anna (host)", "mo", "zed"})
            w.addString(IDC_USERS, user);
        w.setFocus(IDC_USERNAME);

        ui::WindowHandle handle = w.handle();
        signals_ = std::thread([handle] {
            sigset_t set;
            sigemptyset(&set);
            for (int s : {SIGUSR1, SIGUSR2, SIGTERM})
                sigaddset(&set, s);
            for (;;) {
                int signal = 0;
                sigwait(&set, &signal);
                if (signal == SIGUSR2 || !handle.exists())
                    return;
                handle.post(signal == SIGTERM ? ui::kCloseMessage : kWake);
            }
        });
        report("shown");
        return false;
    }
    void onOk() override { report("ok"); }
    void onCancel() override
    {
        report("cancel user=" + window().text(IDC_USERNAME) + " port=" + window().text(IDC_PORT));
        endDialog(ui::kIdCancel);
    }
    void onTimer(int id) override
    {
        if (id == 1)
            window().setText(IDC_BYTES_RECEIVED, std::to_string(++ticks_));
    }
    void onMessage(unsigned message) override
    {
        if (message == kWake)
            report("wake");
    }
    int preTranslateKeyDown(int key) override
    {
        report("key " + std::to_string(key));
        return key == ui::kKeyEscape ? 0 : key;
    }

private:
    void check(bool ok, const std::string& what)
    {
        if (!ok)
            report("check failed: " + what);
        failures_ += ok ? 0 : 1;
    }

    // The backend's operations on the real controls, with the results the
    // dialog code relies on; the window test fails on any "check failed".
    void checkOperations()
    {
        ui::Window& w = window();
        check(w.controlExists(IDC_INPUT_STATUS) && !w.controlExists(4242), "controlExists");
        check(w.count(IDC_SERVER) == 2 && w.itemText(IDC_SERVER, 0) == "LAN:4020" &&
                  w.itemText(IDC_SERVER, 1) == "localhost:4020",
              "server combo starts sorted with the template's items");
        check(w.addString(IDC_SERVER, "b:1") == 0, "sorted combo ignores case");
        w.resetContent(IDC_SERVER);
        check(w.count(IDC_SERVER) == 0, "combo reset");
        for (const char* user : {"zed", "anna", "mo"})
            w.addString(IDC_USERS, user);
        check(w.itemText(IDC_USERS, 0) == "zed" && w.itemText(IDC_USERS, 2) == "mo", "user list unsorted");
        w.setCurrentSelection(IDC_USERS, 2);
        check(w.currentSelection(IDC_USERS) == 2, "selection by index");
        w.setCurrentSelection(IDC_USERS, 7);
        check(w.currentSelection(IDC_USERS) == -1, "selection past the end clears it");
        w.resetContent(IDC_USERS);
        check(w.count(IDC_USERS) == 0, "list reset");
        w.setText(IDC_SESSION_STATUS, "A & B");
        check(w.text(IDC_SESSION_STATUS) == "A & B", "label text kept as set");
        w.setText(IDC_PASSWORD, "s3cret");
        check(w.text(IDC_PASSWORD) == "s3cret", "password field text");
        w.setText(IDC_PASSWORD, "");
        w.setChecked(IDC_PUBLIC, true);
        check(w.isChecked(IDC_PUBLIC), "check box");
        checkRadio(IDC_RADIO_COM, IDC_RADIO_FILE, IDC_RADIO_FILE);
        check(checkedRadio(IDC_RADIO_COM, IDC_RADIO_FILE) == IDC_RADIO_FILE, "radio group");
        report(failures_ ? "checks failed" : "checks ok");
    }

    std::thread signals_;
    int failures_ = 0;
    int ticks_ = 0;
};

class DemoApp : public wxApp {
public:
    bool OnInit() override
    {
        ui::WxBackend backend;
        DemoDialog dialog(backend);
        dialog.doModal();
        return false;
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(DemoApp);

int main(int argc, char** argv)
{
    // Only the signal thread takes these; every thread made later inherits
    // the mask.
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGUSR1, SIGUSR2, SIGTERM})
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    wxEntry(argc, argv);
    return 0;
}
