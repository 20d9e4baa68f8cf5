/*
 * Blocks the two end signals so they stay pending until waited for.
 */
#include "tools/end_signals.hpp"

#include <pthread.h>

namespace tools {

sigset_t BlockEndSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

}  // namespace tools
