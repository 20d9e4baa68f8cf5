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

// The folder the environment variable names when it holds an absolute path,
// else HomeFolder() + `homeFallback` (e.g. "XDG_CACHE_HOME", "/.cache").
std::string XdgFolder(const char* variable, const std::string& homeFallback);

// $XDG_CONFIG_HOME, or ~/.config when XDG_CONFIG_HOME is unset or not an
// absolute path.
std::string ConfigHome();

// Makes `folder` (and any missing parents, as MakePrivateFolders does) the
// working directory, owner-only. An existing folder must be a directory owned
// by this user; if others may use it, it is closed to them (mode 0700) and a
// log line says so, since a file planted there could decide which server the
// program trusts. Returns an empty text on success, otherwise why the folder
// cannot be used (a sentence naming it); the working directory is then
// unchanged.
std::string EnterPrivateFolder(const std::string& folder);

// The folder part of `path` with its trailing '/' ("/a/b/" for "/a/b/c"),
// or empty when the path has no '/'.
std::string FolderOf(const std::string& path);

}  // namespace platform
