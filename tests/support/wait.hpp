// Waiting on conditions instead of fixed sleeps: tests must pass on a slow,
// loaded machine, so every wait has a generous bound and polls.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Polls `condition` every `step` until it holds or `limit` has passed;
// returns whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(30),
               std::chrono::milliseconds step = std::chrono::milliseconds(5));

}  // namespace testsupport
