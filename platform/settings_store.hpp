// A settings file of named values in one group, the stand-in for a registry
// key: wxFileConfig underneath, UTF-8 texts on this side. wxWidgets stays out
// of this header so that its users need no toolkit flags.
#pragma once

#include <memory>
#include <string>

class wxFileConfig;
class wxInitializer;

namespace platform {

// What a settings file needs set up in a program without a window (the
// toolkit's base library; a window program's toolkit does it itself). Held
// for as long as settings are read or written.
class SettingsSupport {
public:
    SettingsSupport();
    ~SettingsSupport();

    bool ok() const;

private:
    std::unique_ptr<wxInitializer> initializer_;
};

class SettingsStore {
public:
    // Reads `path` (which need not exist) and works in `group`, e.g. "/Comm".
    SettingsStore(const std::string& path, const std::string& group);
    ~SettingsStore();

    // The stored value, or `fallback` when missing or unreadable.
    std::string ReadText(const std::string& key, const std::string& fallback) const;
    long ReadNumber(const std::string& key, long fallback) const;

    bool WriteText(const std::string& key, const std::string& value);
    bool WriteNumber(const std::string& key, long value);
    // Writes the file, readable by its owner only, creating its folders;
    // false when it could not be written.
    bool Flush();

private:
    std::string path_;
    std::unique_ptr<wxFileConfig> config_;
};

}  // namespace platform
