/*
 * Wraps a wxFileConfig file behind UTF-8 strings: the constructor opens the file at a given path
 * and moves into one group, reads fall back to a caller's value, and writes stay in memory until
 * Flush, which creates the folder chain owner-only, writes the file, then tightens its mode.
 * SettingsSupport owns the wxInitializer that the toolkit's base library is set up with.
 */
#include "platform/settings_store.hpp"

#include "platform/user_folders.hpp"
#include "platform/wx_text.hpp"

#include <sys/stat.h>

#include <wx/fileconf.h>
#include <wx/init.h>

namespace platform {

SettingsSupport::SettingsSupport() : initializer_(std::make_unique<wxInitializer>())
{
}

SettingsSupport::~SettingsSupport() = default;

bool SettingsSupport::ok() const
{
    return initializer_->IsOk();
}

SettingsStore::SettingsStore(const std::string& path, const std::string& group)
    : path_(path),
      config_(std::make_unique<wxFileConfig>("Veltrop", "Quorvane", toWx(path), wxString(), wxCONFIG_USE_LOCAL_FILE))
{
    // A umask of 077 clears the group and other bits of a file the store creates.
    config_->SetUmask(077);
    config_->SetPath(toWx(group));
}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::ReadText(const std::string& key, const std::string& fallback) const
{
    wxString text;
    // When the key is missing or unreadable, Read puts the fallback into `text`.
    config_->Read(toWx(key), &text, toWx(fallback));
    return fromWx(text);
}

long SettingsStore::ReadNumber(const std::string& key, long fallback) const
{
    long number = 0;
    config_->Read(toWx(key), &number, fallback);
    return number;
}

bool SettingsStore::WriteText(const std::string& key, const std::string& value)
{
    return config_->Write(toWx(key), toWx(value));
}

bool SettingsStore::WriteNumber(const std::string& key, long value)
{
    return config_->Write(toWx(key), value);
}

bool SettingsStore::Flush()
{
    // The result is ignored, and Flush's own result decides; a path without '/' gives an empty
    // folder, so nothing is created.
    MakePrivateFolders(FolderOf(path_));
    if (!config_->Flush())
        return false;
    // The umask covers a new file only: the toolkit gives a rewritten file
    // the old one's mode, which may let others read it.
    return ::chmod(path_.c_str(), 0600) == 0;
}

}  // namespace platform
