// Cases that join or send to the LAN multicast group run only inside
// scripts/in-netns.sh, a network namespace with loopback alone, where the
// group stays on this machine. Elsewhere they skip, saying why.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

// Whether this process runs inside scripts/in-netns.sh, which sets VELTROP_NETNS.
inline bool InLoopbackNamespace()
{
    const char* netns = std::getenv("VELTROP_NETNS");
    return netns && *netns;
}

}  // namespace testsupport

// Skips the current case outside the namespace; `what` says what the case
// does that needs it. For a test body or a fixture's SetUp.
#define VELTROP_NEEDS_NETNS(what)              \
    if (!::testsupport::InLoopbackNamespace()) \
        GTEST_SKIP() << what << ": run inside scripts/in-netns.sh (VELTROP_NETNS=1)"
