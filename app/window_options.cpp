/*
 * Splits the window program's command line into its own two flags and the arguments left for the
 * toolkit, and builds the help text that names the settings paths.
 */
#include "app/window_options.hpp"

#include "app/app_settings.hpp"

#include <cstring>

WindowOptions ParseWindowOptions(int argc, char** argv)
{
    WindowOptions options;
    // argv[0] goes first only when argc is above zero, so an empty argv gives an empty list and
    // the loop below never runs.
    options.toolkitArguments.assign(argv, argv + (argc > 0 ? 1 : 0));
    // Unrecognised arguments keep their order after argv[0]; a repeated flag just sets its field
    // again.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            options.help = true;
        else if (std::strcmp(argv[i], "--user-folder") == 0)
            options.userFolder = true;
        else
            options.toolkitArguments.push_back(argv[i]);
    }
    return options;
}

std::string WindowUsage()
{
    // The user folder and settings paths come from CAppSettings each time this is called.
    return "usage: veltrop [--user-folder] [toolkit options]\n"
           "The Veltrop window: relays a serial port, the far end of a virtual serial-port\n"
           "pair or a file another program appends to into a session on a session server.\n"
           "It reads the trusted certificates cacert.pem, newcert.pem and LANcert.pem from\n"
           "its working directory.\n\n"
           "Options:\n"
           "  --user-folder  work in the per-user folder beside the settings, made\n"
           "                 owner-only if needed (the menu entry starts it so):\n"
           "                 " + CAppSettings::UserFolder() + "\n"
           "  -h, --help     show this help\n\n"
           "Settings: " + CAppSettings::DefaultPath() + "\n";
}
