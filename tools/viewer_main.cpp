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
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/viewer.hpp"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int)
{
    stopRequested = true;
}

int Usage()
{
    std::cerr << "usage: veltrop-viewer --session NAME [--password-file FILE|-] [--server HOST] [--port N]\n"
                 "         [--ca FILE] [--name USER] [--output FILE] [--wait SECONDS] [--bytes N]\n"
                 "         [--once] [--quiet]\n"
                 "  defaults: --server localhost --port 4020 --ca cacert.pem --name viewer --wait 600\n";
    return 2;
}

// The first line of the file, without its line break.
bool ReadPassword(const std::string& file, std::string& password)
{
    if (file == "-")
        return static_cast<bool>(std::getline(std::cin, password)) || std::cin.eof();
    std::ifstream in(file);
    if (!in)
        return false;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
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
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--session" && hasValue)
            config.session = argv[++i];
        else if (arg == "--password-file" && hasValue)
            passwordFile = argv[++i];
        else if (arg == "--server" && hasValue)
            config.host = argv[++i];
        else if (arg == "--port" && hasValue)
            config.port = argv[++i];
        else if (arg == "--ca" && hasValue)
            config.caFile = argv[++i];
        else if (arg == "--name" && hasValue)
            config.userName = argv[++i];
        else if (arg == "--output" && hasValue)
            output = argv[++i];
        else if (arg == "--wait" && hasValue)
            config.joinWait = std::chrono::seconds(std::atoll(argv[++i]));
        else if (arg == "--bytes" && hasValue)
            config.stopAfter = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--once")
            config.follow = false;
        else if (arg == "--quiet")
            quiet = true;
        else
            return Usage();
    }
    if (config.session.empty())
        return Usage();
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
