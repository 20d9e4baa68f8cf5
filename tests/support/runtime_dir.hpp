// A private XDG_RUNTIME_DIR for the life of the object, so a test never
// touches the user's own ports folder: a fresh temporary folder is set on
// construction, and the previous value (or its absence) comes back when the
// object goes, before the folder is removed.
#pragma once

#include "tests/support/temp_dir.hpp"

#include <optional>
#include <string>

namespace testsupport {

class RuntimeDirOverride {
public:
    RuntimeDirOverride();
    ~RuntimeDirOverride();
    RuntimeDirOverride(const RuntimeDirOverride&) = delete;
    RuntimeDirOverride& operator=(const RuntimeDirOverride&) = delete;

    // The folder XDG_RUNTIME_DIR points at while the object lives.
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<std::string> saved_;
};

}  // namespace testsupport
