#include "tests/support/runtime_dir.hpp"

#include <cstdlib>

namespace testsupport {

RuntimeDirOverride::RuntimeDirOverride()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        saved_ = runtime;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
}

RuntimeDirOverride::~RuntimeDirOverride()
{
    if (saved_)
        setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace testsupport
