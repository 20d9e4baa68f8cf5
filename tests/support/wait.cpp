/*
 * A true condition returns at once; after each sleep the condition is checked before the deadline,
 * so a last look always follows the final sleep.
 */
#include "tests/support/wait.hpp"

#include <thread>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(step);
    }
}

}  // namespace testsupport
