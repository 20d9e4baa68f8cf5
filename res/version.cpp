/*
 * Defines the program's version block.
 */
#include "res/version.hpp"

namespace res {

const VersionInfo kVersionInfo{
    {1, 1, 0, 3},
    {1, 1, 0, 3},
    "Quorvane",
    "Skyweave Link: relays a live byte feed into a Skyweave session",
    "Veltrop",
    "Veltrop",
    "Skyweave Link",
    "Copyright (C) Quorvane",
};

}  // namespace res
