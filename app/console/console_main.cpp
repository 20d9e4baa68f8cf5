// veltrop-console: the main window without a display (see ConsoleFrontEnd).
#include "app/app_settings.hpp"
#include "app/console/console_front_end.hpp"
#include "app/console/console_options.hpp"
#include "app/console/console_signals.hpp"
#include "platform/log.hpp"
#include "platform/password_line.hpp"
#include "platform/settings_store.hpp"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iostream>

namespace {

// The terminal's settings while the password prompt has echo turned off.
termios savedTerminal{};

// Ctrl-C at the prompt: the terminal gets its echo back before the program
// ends as the signal would end it.
void RestoreTerminalAndDie(int number)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// Reads the password from standard input; on a terminal it prompts and does
// not echo what is typed.
std::optional<std::string> PasswordFromStandardInput()
{
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    if (terminal) {
        std::signal(SIGINT, RestoreTerminalAndDie);
        std::signal(SIGTERM, RestoreTerminalAndDie);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::cerr << "Password: " << std::flush;
    }
    std::optional<std::string> password = platform::ReadPasswordLine(std::cin);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        std::cerr << std::endl;
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    return password;
}

std::optional<std::string> ReadPassword(const console::Options& options)
{
    if (!options.passwordFile || *options.passwordFile == "-")
        return PasswordFromStandardInput();
    std::ifstream file(*options.passwordFile);
    if (!file)
        return std::nullopt;
    return platform::ReadPasswordLine(file);
}

}  // namespace

int main(int argc, char** argv)
{
    const console::ParseResult parsed = console::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "veltrop-console: " << parsed.error << "\n\n" << console::Usage();
        return 2;
    }
    const console::Options& options = parsed.options;
    if (options.help) {
        std::cout << console::Usage();
        return 0;
    }
    if (options.verbose)
        platform::LogToStandardError();
    const std::optional<std::string> password = ReadPassword(options);
    if (!password) {
        std::cerr << "veltrop-console: no password could be read from "
                  << (options.passwordFile && *options.passwordFile != "-" ? *options.passwordFile
                                                                            : std::string("standard input"))
                  << std::endl;
        return 2;
    }
    // A write to a closed connection must fail with an error, not end the
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    console::InstallSignalHandlers();

    const platform::SettingsSupport settingsSupport;
    if (!settingsSupport.ok()) {
        std::cerr << "veltrop-console: the wxWidgets base library could not be set up" << std::endl;
        return 1;
    }
    CAppSettings settings(options.settingsFile.value_or(CAppSettings::DefaultPath()));
    settings.Load();
    console::ConsoleFrontEnd frontEnd(options, *password, std::cout, std::cin);
    return frontEnd.run(settings);
}
