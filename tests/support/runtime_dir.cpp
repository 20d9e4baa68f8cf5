/*
 * Saves the variable's current value, if set, then points it at the temporary folder; the
 * destructor restores it or unsets it when it was unset.
 */
#include "tests/support/runtime_dir.hpp"

#include <cstdlib>

namespace testsupport {

FolderVariableOverride::FolderVariableOverride(std::string variable) : variable_(std::move(variable))
{
    if (const char* value = std::getenv(variable_.c_str()))
        saved_ = value;
    setenv(variable_.c_str(), dir_.path().c_str(), 1);
}

FolderVariableOverride::~FolderVariableOverride()
{
    if (saved_)
        setenv(variable_.c_str(), saved_->c_str(), 1);
    else
        unsetenv(variable_.c_str());
}

}  // namespace testsupport
