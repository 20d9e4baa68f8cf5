// Repeats a system call that a signal interrupted before it did anything.
#pragma once

#include <cerrno>

namespace platform {

// Calls `call` until it returns something other than -1 with errno EINTR.
template <typename Call>
auto RetryOnInterrupt(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace platform
