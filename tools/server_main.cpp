// veltrop-server: the local session server, until SIGINT or SIGTERM. Its
// rules are in tools/README.md.
//
//   veltrop-server --cert server.pem --key server.key [--address A] [--port N]
//                  [--idle-timeout S] [--max-connections N] [--max-per-address N]
//                  [--max-queued-mib N] [--arrivals FILE]
#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include "tools/command_line.hpp"
#include "tools/end_signals.hpp"
#include "tools/session_server.hpp"

int main(int argc, char** argv)
{
    tools::SessionServerConfig config;
    // The limits are copied into plain numbers for the option parser and written back into config
    // once parsing succeeds.
    long long idleSeconds = config.limits.idle.count();
    // The 4 MiB default becomes 4 here.
    long long queuedMiB = config.limits.maxQueued / (1024 * 1024);
    tools::po::options_description options("Options");
    options.add_options()
        ("cert", tools::po::value(&config.certFile)->required(), "PEM server certificate (chain)")
        ("key", tools::po::value(&config.keyFile)->required(), "PEM private key")
        ("address", tools::po::value(&config.address), "address to listen on (default 127.0.0.1)")
        ("port", tools::Number("port", config.port, 0, 65535), "port to listen on, 0 for any free one (default 4020)")
        ("idle-timeout", tools::Number("idle-timeout", idleSeconds, 1, 86400),
         "seconds without a complete frame after which a connection is closed (default 60)")
        ("max-connections", tools::Number("max-connections", config.maxConnections, 1, 65536),
         "connections held at once; newcomers past it are refused (default 256)")
        ("max-per-address", tools::Number("max-per-address", config.maxPerAddress, 1, 65536),
         "connections held at once from one client address (default 32)")
        ("max-queued-mib", tools::Number("max-queued-mib", queuedMiB, 1, 1024),
         "MiB of output queued for a client that does not read, past which it is closed (default 4)")
        ("arrivals", tools::po::value(&config.arrivalsFile),
         "record the time, position and length of every stream chunk received in FILE");
    tools::po::variables_map vm;
    // When ReadCommandLine yields a status, main returns it without starting the server.
    if (const auto status = tools::ReadCommandLine(argc, argv, "veltrop-server --cert FILE --key FILE [options]",
                                                   options, vm))
        return *status;
    config.limits.idle = std::chrono::seconds(idleSeconds);
    // The cast comes before the multiply, so even the 1024 MiB maximum is computed in size_t.
    config.limits.maxQueued = static_cast<std::size_t>(queuedMiB) * 1024 * 1024;

    // Block the signals before the server's thread starts, so that only
    // sigwait below takes them.
    const sigset_t signals = tools::BlockEndSignals();
    // Without this, writing to a socket whose peer has gone would raise SIGPIPE and end the
    // process. With it, the write fails with an error and only that connection closes.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // The constructor listens and starts the server's thread. Leaving the try block destroys
        // the server, which stops and joins that thread.
        tools::SessionServer server(config);
        // server.port() is printed rather than config.port, so with --port 0 the line shows the
        // port actually bound.
        std::cout << "listening on " << config.address << ":" << server.port() << "\n" << std::flush;
        int received = 0;
        // main blocks here until one of the end signals arrives.
        sigwait(&signals, &received);
    } catch (const std::exception& e) {
        // Startup failures, such as unreadable certificate files, end the program with status 1.
        std::cerr << "veltrop-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
