// veltrop-tls-peer: runs the TLS test peer until SIGINT or SIGTERM, printing
// the port it listens on and every frame it receives.
//
//   veltrop-tls-peer --cert server.pem --key server.key [--port N]
//                    [--status N] [--silent] [--no-handshake]
#include <csignal>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "tools/command_line.hpp"
#include "tools/end_signals.hpp"
#include "tools/tls_peer.hpp"

int main(int argc, char** argv)
{
    tools::TlsPeerConfig config;
    int status = 0;
    bool silent = false;
    bool noHandshake = false;
    tools::po::options_description options("Options");
    options.add_options()
        ("cert", tools::po::value(&config.certFile)->required(), "PEM server certificate (chain)")
        ("key", tools::po::value(&config.keyFile)->required(), "PEM private key")
        ("port", tools::Number("port", config.port, 0, 65535), "port to listen on (default: any free one)")
        ("status", tools::Number("status", status, INT32_MIN, INT32_MAX), "status answering connection_start (default 0)")
        ("silent", tools::po::bool_switch(&silent), "answer nothing")
        ("no-handshake", tools::po::bool_switch(&noHandshake), "accept TCP, never answer the TLS handshake");
    tools::po::variables_map vm;
    if (const auto ended = tools::ReadCommandLine(argc, argv, "veltrop-tls-peer --cert FILE --key FILE [options]",
                                                 options, vm))
        return *ended;
    config.handshake = !noHandshake;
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
