// The application object: its start-up loads the settings, runs the main
// window modally, saves the settings and tears the window down; then the
// process ends, with no message loop of its own.
#pragma once

#include <wx/app.h>

class CVeltropApp : public wxApp {
public:
    // Always false: everything happens inside, and the program then ends.
    bool OnInit() override;
};
