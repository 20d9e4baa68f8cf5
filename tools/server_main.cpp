// veltrop-server: the local session server, until SIGINT or SIGTERM. Its
// rules are in tools/README.md.
//
//   veltrop-server --cert server.pem --key server.key [--address A] [--port N]
#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include "tools/end_signals.hpp"
#include "tools/session_server.hpp"

namespace {

int Usage()
{
    std::cerr << "usage: veltrop-server --cert FILE --key FILE [--address ADDRESS] [--port N]\n"
                 "  listens on 127.0.0.1:4020 unless told otherwise\n";
    return 2;
}

// A decimal port number, 0 (any free port) to 65535.
bool ReadPort(const std::string& text, unsigned short& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    if (value > 65535)
        return false;
    port = static_cast<unsigned short>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    tools::SessionServerConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--cert" && hasValue)
            config.certFile = argv[++i];
        else if (arg == "--key" && hasValue)
            config.keyFile = argv[++i];
        else if (arg == "--address" && hasValue)
            config.address = argv[++i];
        else if (arg == "--port" && hasValue && ReadPort(argv[++i], config.port))
            continue;
        else
            return Usage();
    }
    if (config.certFile.empty() || config.keyFile.empty())
        return Usage();

    // Block the signals before the server's thread starts, so that only
    // sigwait below takes them.
    const sigset_t signals = tools::BlockEndSignals();
    std::signal(SIGPIPE, SIG_IGN);
    try {
        tools::SessionServer server(config);
        std::cout << "listening on " << config.address << ":" << server.port() << "\n" << std::flush;
        int received = 0;
        sigwait(&signals, &received);
    } catch (const std::exception& e) {
        std::cerr << "veltrop-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
