// veltrop-tls-peer: runs the TLS test peer until SIGINT or SIGTERM, printing
// the port it listens on and every frame it receives.
//
//   veltrop-tls-peer --cert server.pem --key server.key [--port N]
//                    [--status N] [--silent] [--no-handshake]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "tools/end_signals.hpp"
#include "tools/tls_peer.hpp"

namespace {

int Usage()
{
    std::cerr << "usage: veltrop-tls-peer --cert FILE --key FILE [--port N] [--status N]"
                 " [--silent] [--no-handshake]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    tools::TlsPeerConfig config;
    int status = 0;
    bool silent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--cert" && hasValue)
            config.certFile = argv[++i];
        else if (arg == "--key" && hasValue)
            config.keyFile = argv[++i];
        else if (arg == "--port" && hasValue)
            config.port = static_cast<unsigned short>(std::atoi(argv[++i]));
        else if (arg == "--status" && hasValue)
            status = std::atoi(argv[++i]);
        else if (arg == "--silent")
            silent = true;
        else if (arg == "--no-handshake")
            config.handshake = false;
        else
            return Usage();
    }
    if (config.certFile.empty() || config.keyFile.empty())
        return Usage();
    config.onFrame = [](std::size_t connection, const std::string& payload) {
        std::cout << connection << ": " << payload.size() << ":" << payload << "\n" << std::flush;
    };

    // Block the signals before the peer's thread starts, so that only
    // sigwait below takes them.
    const sigset_t signals = tools::BlockEndSignals();
    try {
        tools::TlsPeer peer(config);
        if (silent)
            peer.stopAnswering();
        else
            peer.answerStart(status);
        std::cout << "listening on " << config.address << ":" << peer.port() << "\n" << std::flush;
        int received = 0;
        sigwait(&signals, &received);
    } catch (const std::exception& e) {
        std::cerr << "veltrop-tls-peer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
