// The per-user folders the program keeps things in, and folder helpers.
#pragma once

#include <string>

namespace platform {

// $HOME when it is an absolute path, else the home folder of the user's
// account entry, else "/".
std::string HomeFolder();

// $XDG_CACHE_HOME/veltrop, or ~/.cache/veltrop when XDG_CACHE_HOME is unset
// or not an absolute path. Not created here.
std::string CacheFolder();

// Creates `folder` and any missing parents with mode 0700 (existing ones are
// left as they are); true when the folder exists afterwards.
bool MakePrivateFolders(const std::string& folder);

// The folder part of `path` with its trailing '/' ("/a/b/" for "/a/b/c"),
// or empty when the path has no '/'.
std::string FolderOf(const std::string& path);

}  // namespace platform
