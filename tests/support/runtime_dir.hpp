// A private folder behind one of the XDG folder variables for the life of
// the object, so a test never touches the user's own folders: a fresh
// temporary folder is set on construction, and the previous value (or its
// absence) comes back when the object goes, before the folder is removed.
#pragma once

#include "tests/support/temp_dir.hpp"

#include <optional>
#include <string>

namespace testsupport {

class FolderVariableOverride {
public:
    explicit FolderVariableOverride(std::string variable);
    ~FolderVariableOverride();
    FolderVariableOverride(const FolderVariableOverride&) = delete;
    FolderVariableOverride& operator=(const FolderVariableOverride&) = delete;

    // The folder the variable points at while the object lives.
    const std::string& path() const { return dir_.path(); }

private:
    std::string variable_;
    TempDir dir_;
    std::optional<std::string> saved_;
};

// XDG_RUNTIME_DIR: the ports folder lives there.
class RuntimeDirOverride : public FolderVariableOverride {
public:
    RuntimeDirOverride() : FolderVariableOverride("XDG_RUNTIME_DIR") {}
};

// XDG_CONFIG_HOME: the user's port map lives there.
class ConfigDirOverride : public FolderVariableOverride {
public:
    ConfigDirOverride() : FolderVariableOverride("XDG_CONFIG_HOME") {}
};

// XDG_CACHE_HOME: the stream cache's file goes there.
class CacheDirOverride : public FolderVariableOverride {
public:
    CacheDirOverride() : FolderVariableOverride("XDG_CACHE_HOME") {}
};

}  // namespace testsupport
