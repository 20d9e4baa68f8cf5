/*
 * Turns the argument list into Options with Boost.Program_options, after a first pass that refuses
 * anything that looks like a password option. The later steps resolve conflicts and convert
 * values: --file and --port also set the input type, --type overrides both, and --settings becomes
 * an absolute path. Each failure returns at once, with `error` filled in and the options parsed so
 * far. Usage prints a fixed summary followed by the same option table.
 */
#include "app/console/console_options.hpp"

#include <boost/program_options.hpp>

#include <filesystem>
#include <sstream>
#include <system_error>

namespace po = boost::program_options;

namespace console {

namespace {

// Built afresh for each parse and for Usage, so the help text and the parser list the same
// options.
po::options_description Description()
{
    po::options_description d("Options");
    d.add_options()
        ("help,h", "show this help")
        ("session,s", po::value<std::string>(), "session name")
        ("user,u", po::value<std::string>(), "user name")
        ("type,t", po::value<std::string>(), "input type: file or com")
        ("file,f", po::value<std::string>(), "input file (answers the open-file dialog)")
        ("port,p", po::value<int>(), "COM port number n: the pair COMn/COMn+1 is made and COMn+1 read")
        ("public", "publicly visible")
        ("private", "not publicly visible")
        ("password-file", po::value<std::string>(), "read the password from the first line of FILE (- for standard input)")
        ("settings", po::value<std::string>(), "keep the stored settings in FILE instead of the default file")
        ("interactive,i", "answer Yes/No questions on standard input (otherwise No)")
        ("connect-wait", po::value<int>(), "seconds to wait for the server before pressing Start (default 30)")
        ("verbose,v", "print the program's log lines to standard error, each with the local time");
    return d;
}

// "--password", "--password=x", "--pass", ...: anything that looks like a
// password on the command line is refused before it can be used.
bool LooksLikePassword(const std::string& arg)
{
    // This check runs first because "--password-file" itself starts with "--pass". For example,
    // "--password-file=x" is accepted, while "--passwd" and "--pw=1" are caught.
    if (arg.rfind("--password-file", 0) == 0)
        return false;
    return arg.rfind("--pass", 0) == 0 || arg.rfind("--pw", 0) == 0;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args)
{
    ParseResult result;
    // Runs over every raw argument before parsing, so a password-like option is refused wherever
    // it stands and whatever else the line holds.
    for (const std::string& arg : args) {
        if (LooksLikePassword(arg)) {
            result.error = "the password is never taken from the command line: "
                           "use --password-file FILE, --password-file - (standard input) or the prompt";
            return result;
        }
    }
    po::variables_map vm;
    // po::store and po::notify throw po::error for an unknown option, a missing value or a number
    // that does not convert; its text becomes the error.
    try {
        // No prefix guessing: "--pass" must not quietly mean "--password-file".
        const int style = po::command_line_style::default_style & ~po::command_line_style::allow_guessing;
        // With an empty positional description, any bare word is a parse error instead of being
        // ignored.
        po::store(po::command_line_parser(args)
                      .options(Description())
                      .positional(po::positional_options_description())  // no stray words
                      .style(style)
                      .run(), vm);
        po::notify(vm);
    } catch (const po::error& e) {
        result.error = e.what();
        return result;
    }
    Options& o = result.options;
    o.help = vm.count("help") > 0;
    if (vm.count("session"))
        o.session = vm["session"].as<std::string>();
    if (vm.count("user"))
        o.user = vm["user"].as<std::string>();
    if (vm.count("file")) {
        o.file = vm["file"].as<std::string>();
        // --file implies file input; for example, "-f data.bin" gives type 1 without --type.
        o.type = 1;
    }
    if (vm.count("port")) {
        o.port = vm["port"].as<int>();
        // This runs after --file, so when both are given the type ends up 0. An explicit --type,
        // checked next, wins over both.
        o.type = 0;
    }
    if (vm.count("type")) {
        const std::string type = vm["type"].as<std::string>();
        if (type == "file")
            o.type = 1;
        else if (type == "com")
            o.type = 0;
        else {
            result.error = "--type must be file or com, not \"" + type + "\"";
            return result;
        }
    }
    // Giving both is an error rather than letting the last one win.
    if (vm.count("public") && vm.count("private")) {
        result.error = "--public and --private exclude each other";
        return result;
    }
    if (vm.count("public"))
        o.publicVisible = true;
    if (vm.count("private"))
        o.publicVisible = false;
    if (vm.count("password-file"))
        o.passwordFile = vm["password-file"].as<std::string>();
    if (vm.count("settings")) {
        const std::string settings = vm["settings"].as<std::string>();
        if (settings.empty()) {
            result.error = "--settings needs a file name";
            return result;
        }
        // The settings store would take a relative name as relative to the
        // home folder; the user means the current folder.
        std::error_code failure;
        const std::filesystem::path absolute = std::filesystem::absolute(settings, failure);
        if (failure) {
            result.error = "--settings " + settings + ": " + failure.message();
            return result;
        }
        // lexically_normal removes "." and ".." parts without touching the disk; for example,
        // "../a/./b.conf" given in /home/x/work becomes "/home/x/a/b.conf".
        o.settingsFile = absolute.lexically_normal().string();
    }
    o.interactive = vm.count("interactive") > 0;
    o.verbose = vm.count("verbose") > 0;
    // po::store has already refused a value that is not a whole number, so only the sign is
    // checked here.
    if (vm.count("connect-wait")) {
        o.connectWaitSeconds = vm["connect-wait"].as<int>();
        if (o.connectWaitSeconds < 0) {
            result.error = "--connect-wait must not be negative";
            return result;
        }
    }
    // On success `error` stays empty, which is how callers tell the two outcomes apart.
    return result;
}

std::string Usage()
{
    std::ostringstream out;
    // The option table is streamed after the fixed text; the options_description output operator
    // lays out each option with its short form and help.
    out << "usage: veltrop-console [options]\n"
           "Runs the Veltrop main window without a display: fills its fields from the\n"
           "stored settings and the options, presses Start once connected, and prints\n"
           "status lines, counters and messages as they change. The server is the\n"
           "stored setting \"Server\" (in $XDG_CONFIG_HOME/Quorvane/Veltrop.conf, or\n"
           "the --settings file). Ctrl-C or SIGTERM stops and closes; SIGUSR1 presses\n"
           "Start again, SIGUSR2 presses Stop.\n\n"
        << Description();
    return out.str();
}

}  // namespace console
