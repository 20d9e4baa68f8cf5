#include "app/console/console_signals.hpp"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace console {

namespace {

// Lock-free atomics, so the handlers may set them and the loop may take
// them without losing a signal that arrives in between.
std::atomic<bool> closeRequested{false};
std::atomic<bool> startRequested{false};
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int number)
{
    if (number == SIGUSR1)
        startRequested = true;
    else if (number == SIGUSR2)
        stopRequested = true;
    else
        closeRequested = true;
}

bool Take(std::atomic<bool>& flag)
{
    return flag.exchange(false);
}

}  // namespace

void InstallSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a signal must not make the worker's blocking calls fail.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaction(number, &action, nullptr);
}

bool CloseRequested()
{
    return closeRequested;
}

bool TakeStartRequest()
{
    return Take(startRequested);
}

bool TakeStopRequest()
{
    return Take(stopRequested);
}

}  // namespace console
