#include "app/veltrop_app.hpp"

#include "app/app_settings.hpp"
#include "app/veltrop_dlg.hpp"
#include "platform/log.hpp"
#include "ui/wx/wx_backend.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace {

// The process-wide settings, alive for the whole run.
CAppSettings theSettings;
// The process's exit status: 0 once the window has run and been torn down.
int exitStatus = 1;

}  // namespace

bool CVeltropApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    // A write to a closed connection must fail with an error, not end the
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    SetVendorName("Quorvane");
    theSettings.Load();

    // Ending the program from outside (SIGTERM at logout, Ctrl-C in the
    // terminal that started it) closes the window as its close box does, so
    // the session is left and the settings saved.
    // wxWidgets calls the handler from its event loop, not from the signal.
    const SignalHandler closeWindow = [](int) {
        if (CVeltropDlg* window = MainWindow())
            window->window().handle().post(ui::kCloseMessage);
    };
    SetSignalHandler(SIGTERM, closeWindow);
    SetSignalHandler(SIGINT, closeWindow);

    ui::WxBackend backend;
    std::unique_ptr<CVeltropDlg> dialog;
    try {
        dialog = std::make_unique<CVeltropDlg>(backend, theSettings);
    } catch (const std::exception& error) {
        // The worker could not be set up (no thread to be had).
        backend.messageBox(error.what(), ui::MessageBoxKind::ok);
        return false;
    }
    dialog->doModal();
    theSettings.Save();
    dialog.reset();
    exitStatus = 0;
    return false;
}

wxIMPLEMENT_APP_NO_MAIN(CVeltropApp);

int main(int argc, char** argv)
{
    // The window's counterpart of the console's --verbose: the log lines go
    // to standard error (and so to the journal when a user unit runs it).
    if (const char* logging = std::getenv("VELTROP_LOG"); logging && std::string(logging) == "1")
        platform::LogToStandardError();
    wxEntry(argc, argv);
    return exitStatus;
}
