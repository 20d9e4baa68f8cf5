// veltrop-announce: announces a session server's address on the local
// network, every interval, a given number of times or until SIGINT or SIGTERM.
//
//   veltrop-announce --address TEXT [--interface IPV4] [--ttl N]
//                    [--interval MS] [--count N]
#include <climits>
#include <csignal>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "tools/announcer.hpp"
#include "tools/command_line.hpp"
#include "tools/end_signals.hpp"

int main(int argc, char** argv)
{
    tools::AnnouncerConfig config;
    long interval = 1000;
    long count = 0;
    tools::po::options_description options("Options");
    options.add_options()
        ("address", tools::po::value(&config.address)->required(), "the announced text: the server's address")
        ("interface", tools::po::value(&config.interface), "IPv4 address of the sending interface (default 127.0.0.1)")
        ("ttl", tools::Number("ttl", config.ttl, 0, 255), "0 keeps it on this machine, 1 on the local network (default 1)")
        ("interval", tools::Number("interval", interval, 1, 86400000), "milliseconds between announcements (default 1000)")
        ("count", tools::Number("count", count, 0, LONG_MAX), "announcements to send, 0 until signalled (default 0)");
    tools::po::variables_map vm;
    if (const auto status = tools::ReadCommandLine(argc, argv, "veltrop-announce --address TEXT [options]",
                                                   options, vm))
        return *status;

    // The pause between announcements is a wait for the signals, so a signal
    // ends it at once.
    const sigset_t signals = tools::BlockEndSignals();
    try {
        tools::Announcer announcer(config);
        const timespec pause{interval / 1000, (interval % 1000) * 1000000};
        for (long sent = 0; count == 0 || sent < count; ++sent) {
            announcer.announce();
            if (count != 0 && sent + 1 == count)
                break;
            if (sigtimedwait(&signals, nullptr, &pause) > 0)
                break;
        }
    } catch (const std::exception& e) {
        std::cerr << "veltrop-announce: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
