// veltrop-announce: announces a session server's address on the local
// network, every interval, a given number of times or until SIGINT or SIGTERM.
//
//   veltrop-announce --address TEXT [--interface IPV4] [--ttl N]
//                    [--interval MS] [--count N]
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "tools/announcer.hpp"
#include "tools/end_signals.hpp"

namespace {

int Usage()
{
    std::cerr << "usage: veltrop-announce --address TEXT [--interface IPV4] [--ttl N] [--interval MS]"
                 " [--count N]\n"
                 "  defaults: --interface 127.0.0.1 --ttl 1 --interval 1000 --count 0 (until signalled)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    tools::AnnouncerConfig config;
    long interval = 1000;
    long count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--address" && hasValue)
            config.address = argv[++i];
        else if (arg == "--interface" && hasValue)
            config.interface = argv[++i];
        else if (arg == "--ttl" && hasValue)
            config.ttl = std::atoi(argv[++i]);
        else if (arg == "--interval" && hasValue)
            interval = std::atol(argv[++i]);
        else if (arg == "--count" && hasValue)
            count = std::atol(argv[++i]);
        else
            return Usage();
    }
    if (config.address.empty() || interval <= 0 || count < 0 || config.ttl < 0 || config.ttl > 255)
        return Usage();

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
