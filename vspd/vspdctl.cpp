// libvspdctl.so: the two exports of the virtual-pair library, with the C
// calling convention. Both take writable NUL-terminated names and never write
// into them.
#include "vspd/pair_process.hpp"

#include <cstdint>

#define VSPD_EXPORT extern "C" __attribute__((visibility("default")))

// Removes the pair created under `first`, if there is one. Returns 1 when a
// pair was removed, 0 otherwise.
VSPD_EXPORT std::int32_t DeletePair(char* first)
{
    if (!first)
        return 0;
    return vspd::DeletePairProcess(first) ? 1 : 0;
}

// Creates a pair of connected ports named `first` and `second`. Returns 1
// when both ports can be opened, 0 otherwise.
VSPD_EXPORT std::int32_t CreatePair(char* first, char* second)
{
    if (!first || !second)
        return 0;
    return vspd::CreatePairProcess(first, second) ? 1 : 0;
}
