// veltrop-viewer: joins a session as a viewer and writes its stream bytes to
// standard output or a file, in order, as they arrive; ends on SIGINT or
// SIGTERM. The password is read from a file ("-": standard input), never
// from the command line, where other users could see it.
//
//   veltrop-viewer --session NAME [--password-file FILE] [--server HOST]
//                  [--port N] [--ca FILE] [--name USER] [--output FILE]
//                  [--wait SECONDS] [--bytes N] [--once] [--quiet]
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/password_line.hpp"
#include "tools/command_line.hpp"
#include "tools/viewer.hpp"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int)
{
    stopRequested = true;
}

// The first line of the file ("-": standard input); empty when it has none.
bool ReadPassword(const std::string& file, std::string& password)
{
    std::ifstream named;
    if (file != "-") {
        named.open(file);
        if (!named)
            return false;
    }
    password = platform::ReadPasswordLine(file == "-" ? std::cin : named).value_or(std::string());
    return true;
}

// Writes all bytes, going on after interruptions.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    tools::ViewerConfig config;
    std::string output;
    std::string passwordFile;
    long long waitSeconds = 600;
    bool once = false;
    bool quiet = false;
    tools::po::options_description options("Options");
    options.add_options()
        ("session", tools::po::value(&config.session)->required(), "the session to join")
        ("password-file", tools::po::value(&passwordFile), "read the password from the first line of FILE (- for standard input)")
        ("server", tools::po::value(&config.host), "the session server's host (default localhost)")
        ("port", tools::po::value(&config.port), "its port (default 4020)")
        ("ca", tools::po::value(&config.caFile), "PEM file of the trusted authority (default cacert.pem)")
        ("name", tools::po::value(&config.userName), "the name others see (default viewer)")
        ("output", tools::po::value(&output), "write the stream to FILE instead of standard output")
        ("wait", tools::Number("wait", waitSeconds, 0, 365LL * 24 * 3600), "seconds to wait for the session (default 600)")
        ("bytes", tools::Number("bytes", config.stopAfter, 0, LLONG_MAX), "end after this many bytes (default 0: no limit)")
        ("once", tools::po::bool_switch(&once), "end when the session ends")
        ("quiet", tools::po::bool_switch(&quiet), "no progress lines");
    tools::po::variables_map vm;
    if (const auto status = tools::ReadCommandLine(argc, argv, "veltrop-viewer --session NAME [options]", options, vm))
        return *status;
    config.joinWait = std::chrono::seconds(waitSeconds);
    config.follow = !once;
    if (!passwordFile.empty() && !ReadPassword(passwordFile, config.password)) {
        std::cerr << "veltrop-viewer: cannot read the password from " << passwordFile << "\n";
        return 2;
    }
    int fd = STDOUT_FILENO;
    if (!output.empty()) {
        fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::cerr << "veltrop-viewer: cannot open " << output << "\n";
            return 2;
        }
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    bool writeFailed = false;
    tools::Viewer viewer(
        config,
        [&](std::string_view bytes) {
            if (!writeFailed && !WriteAll(fd, bytes)) {
                writeFailed = true;
                stopRequested = true;
            }
        },
        [quiet](const std::string& line) {
            if (!quiet)
                std::cerr << "veltrop-viewer: " << line << "\n";
        });
    const int result = viewer.run(stopRequested);
    if (fd != STDOUT_FILENO)
        ::close(fd);
    if (writeFailed) {
        std::cerr << "veltrop-viewer: cannot write the output\n";
        return 1;
    }
    return result;
}
