// The window program's own command-line options. They are read before the
// toolkit starts, so that --help works without a display; every other
// argument is left to the toolkit (GTK's --display and the like).
#pragma once

#include <string>
#include <vector>

struct WindowOptions {
    bool help = false;
    // Work in the per-user folder beside the settings (the menu entry's way).
    bool userFolder = false;
    // argv without our options, for the toolkit; argv[0] first.
    std::vector<char*> toolkitArguments;
};

WindowOptions ParseWindowOptions(int argc, char** argv);

// The help text; names the folders this user's settings and trusted
// certificates are in.
std::string WindowUsage();
