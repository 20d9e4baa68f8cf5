// A pair library with "DeletePair" but no "CreatePair". Each call leaves a
// file "deleted-<name>" in $XDG_RUNTIME_DIR so the test can see it was made.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) std::int32_t DeletePair(char* first)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder && first)
        std::ofstream(std::string(folder) + "/deleted-" + first) << first;
    return 0;
}
