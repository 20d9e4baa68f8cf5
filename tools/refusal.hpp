// Status values of refused requests of the session server. Any non-zero
// status is a refusal to the program; the viewer tells them apart.
#pragma once

namespace tools {

namespace refusal {
inline constexpr int general = 1;        // name in use, bad request, not a member
inline constexpr int wrongPassword = 2;
inline constexpr int noSession = 3;      // a viewer asked for a session nobody has opened
inline constexpr int notPermitted = 4;   // revoke by someone other than the owner, broadcast by a viewer
}  // namespace refusal

}  // namespace tools
