// One virtual serial-port pair: a detached socat joining two ptys, linked by
// name in the ports folder, with a record beside the links (".NAME.pair":
// the process id, its start time and the second name) so that the pair can be
// found and ended later, by another run of the program too.
#pragma once

#include <string>

namespace vspd {

// Only names the program can open are paired: "COM" + n, n from 1 without
// leading zeros, which also keeps every link inside the ports folder.
bool ValidPortName(const std::string& name);

// Starts the pair and waits until both links lead to ptys that open: polled,
// for at most 10 seconds, so that a slow machine only makes it slower.
// False, with nothing left behind, when a name is taken by a live link or by
// an entry of the user's port map (platform/port_names.hpp), socat
// cannot be found or started, socat ends before its links are usable, or they
// do not become usable in time.
bool CreatePairProcess(const std::string& first, const std::string& second);

// Ends the pair recorded under `first` (only the socat process that record
// names, and only while it is still that process) and removes its links and
// record. False when no pair is recorded under that name.
bool DeletePairProcess(const std::string& first);

}  // namespace vspd
