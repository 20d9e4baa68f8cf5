// The console front end: the main window's own logic on the headless dialog
// layer, driven the way a user would drive the window. It types the fields
// given as options, waits for the server (bounded), presses Start, and then
// lets the window run, printing every change of its status lines, counters
// and user list, every message box and every question with its answer. A
// close request (SIGINT, SIGTERM) closes the window by its close box, so the
// program's normal shutdown follows: Stop, the settings saved, the window
// torn down.
#pragma once

#include "app/app_settings.hpp"
#include "app/veltrop_dlg.hpp"
#include "app/console/console_backend.hpp"
#include "app/console/console_options.hpp"
#include "app/console/status_printer.hpp"

#include <istream>
#include <ostream>
#include <string>

namespace console {

class ConsoleFrontEnd {
public:
    // `in` answers the questions in interactive mode.
    ConsoleFrontEnd(const Options& options, std::string password, std::ostream& out, std::istream& in);

    // Runs the window until it is closed; saves the settings and tears the
    // window down. Returns the process's exit status.
    int run(CAppSettings& settings);

private:
    void drive(ui::HeadlessWindow& w, CVeltropDlg& dlg);
    void fillFields(ui::HeadlessWindow& w);

    const Options& options_;
    std::string password_;
    std::ostream& out_;
    ConsoleBackend backend_;
    StatusPrinter printer_;
};

}  // namespace console
