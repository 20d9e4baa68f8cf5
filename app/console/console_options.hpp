// The console front end's command line. Every option only fills a field of
// the main window or answers one of its dialogs; fields without an option keep
// what the stored settings give them. The password is never taken from the
// command line, where every user of the machine could read it: it comes from
// a file, standard input, or a prompt on the terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace console {

struct Options {
    std::optional<std::string> session;       // session name
    std::optional<std::string> user;          // user name
    std::optional<int> type;                  // 0 COM port, 1 file
    std::optional<int> port;                  // COM port number
    std::optional<std::string> file;          // answer to the open-file dialog
    std::optional<bool> publicVisible;        // "Publicly visible"
    std::optional<std::string> passwordFile;  // "-" is standard input
    std::optional<std::string> settingsFile;  // absolute; the default file when unset
    bool interactive = false;                 // ask Yes/No questions on standard input
    int connectWaitSeconds = 30;              // how long Start waits for the server
    bool verbose = false;                     // log lines to standard error
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace console
