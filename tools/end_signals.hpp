// How the tool programs end: SIGINT or SIGTERM, taken synchronously with
// sigwait or sigtimedwait rather than by a handler.
#pragma once

#include <csignal>

namespace tools {

// Blocks SIGINT and SIGTERM for the calling thread and the threads it starts
// afterwards (call it before starting any), and returns that set to wait on.
sigset_t BlockEndSignals();

}  // namespace tools
