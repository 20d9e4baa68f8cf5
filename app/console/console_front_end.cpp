#include "app/console/console_front_end.hpp"

#include "app/console/console_signals.hpp"
#include "res/resource.hpp"

#include <chrono>
#include <exception>
#include <memory>

namespace console {

namespace {

// A turn of the loop ends when a signal asks for something: the flags are
// looked at after every event, so at least at each 250 ms tick of the pump.
// The limit only bounds a turn; a short one would wake the loop for nothing.
constexpr std::chrono::hours kTurn(1);

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(const Options& options, std::string password, std::ostream& out,
                                 std::istream& in)
    : options_(options), password_(std::move(password)), out_(out), backend_(options, out, in), printer_(out)
{
}

int ConsoleFrontEnd::run(CAppSettings& settings)
{
    std::unique_ptr<CVeltropDlg> dialog;
    try {
        dialog = std::make_unique<CVeltropDlg>(backend_, settings);
    } catch (const std::exception& error) {
        // The worker could not be set up (no thread to be had).
        out_ << "Message: " << error.what() << std::endl;
        return 1;
    }
    CVeltropDlg& dlg = *dialog;
    backend_.setDriver([this, &dlg](ui::HeadlessWindow& w) { drive(w, dlg); });
    dialog->doModal();
    const bool saved = settings.Save();
    out_ << (saved ? "Settings saved: " : "Settings not saved: ") << settings.Path() << std::endl;
    dialog.reset();
    out_ << "Closed" << std::endl;
    return saved ? 0 : 1;
}

void ConsoleFrontEnd::drive(ui::HeadlessWindow& w, CVeltropDlg& dlg)
{
    printer_.update(w);
    fillFields(w);
    const bool connected = w.runUntil(
        [&] {
            printer_.update(w);
            return dlg.m_pWorker->connected || CloseRequested();
        },
        std::chrono::seconds(options_.connectWaitSeconds));
    if (!connected)
        out_ << "No connection after " << options_.connectWaitSeconds << " s; pressing Start anyway" << std::endl;
    if (!CloseRequested() && !w.ended())
        w.click(IDC_START);

    bool start = false;
    bool stop = false;
    while (!CloseRequested() && !w.ended()) {
        w.runUntil(
            [&] {
                printer_.update(w);
                start = start || TakeStartRequest();
                stop = stop || TakeStopRequest();
                return start || stop || CloseRequested();
            },
            kTurn);
        if (stop && !w.ended())
            w.click(IDC_STOP);
        if (start && !w.ended())
            w.click(IDC_START);
        start = stop = false;
    }
    // Closed here rather than after the driver returns, so the status lines
    // of the close (Stop's) are printed too.
    w.close();
    printer_.update(w);
}

void ConsoleFrontEnd::fillFields(ui::HeadlessWindow& w)
{
    if (options_.type)
        w.click(*options_.type == 0 ? IDC_RADIO_COM : IDC_RADIO_FILE);
    if (options_.port)
        w.type(IDC_PORT, std::to_string(*options_.port));
    if (options_.session)
        w.type(IDC_JOBNAME, *options_.session);
    if (options_.user)
        w.type(IDC_USERNAME, *options_.user);
    if (options_.publicVisible && *options_.publicVisible != w.isChecked(IDC_PUBLIC))
        w.click(IDC_PUBLIC);
    w.type(IDC_PASSWORD, password_);
}

}  // namespace console
