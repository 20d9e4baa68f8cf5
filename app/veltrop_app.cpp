#include "app/veltrop_app.hpp"

#include "app/app_settings.hpp"
#include "app/veltrop_dlg.hpp"
#include "app/window_options.hpp"
#include "platform/log.hpp"
#include "platform/user_folders.hpp"
#include "ui/wx/wx_backend.hpp"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace {

// The process-wide settings, alive for the whole run.
CAppSettings theSettings;
// The process's exit status: 0 once the window has run and been torn down.
int exitStatus = 1;
// Set from --user-folder.
bool useUserFolder = false;

}  // namespace

bool CVeltropApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    // A write to a closed connection must fail with an error, not end the
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    // The executable's name is lower case; captions keep the program's name.
    SetAppName("Veltrop");
    SetVendorName("Quorvane");

    ui::WxBackend backend;
    if (useUserFolder) {
        // Before anything is loaded: the trusted certificates are read by
        // bare name from the working directory.
        const std::string problem = platform::EnterPrivateFolder(CAppSettings::UserFolder());
        if (!problem.empty()) {
            backend.messageBox(problem, ui::MessageBoxKind::ok);
            return false;
        }
    }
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
    WindowOptions options = ParseWindowOptions(argc, argv);
    if (options.help) {
        std::cout << WindowUsage();
        return 0;
    }
    // The window's counterpart of the console's --verbose: the log lines go
    // to standard error (and so to the journal when a user unit runs it).
    if (const char* logging = std::getenv("VELTROP_LOG"); logging && std::string(logging) == "1")
        platform::LogToStandardError();
    useUserFolder = options.userFolder;
    int toolkitArgc = static_cast<int>(options.toolkitArguments.size());
    options.toolkitArguments.push_back(nullptr);
    wxEntry(toolkitArgc, options.toolkitArguments.data());
    return exitStatus;
}
