/*
 * Keeps CAppSettings in a settings file under one group, reading each field with a fallback
 * default and writing every field back. Load and Save each open their own SettingsStore on
 * m_strPath, so nothing is held open between calls. The free helpers hold the in-memory session
 * password and derive two values from the clock.
 */
#include "app/app_settings.hpp"

#include "platform/settings_store.hpp"
#include "platform/user_folders.hpp"
#include "res/dialog_template.hpp"

namespace {

// Load and Save both use this one group, so they read and write the same values.
constexpr const char* kGroup = "/Comm";

}  // namespace

std::string CAppSettings::DefaultPath()
{
    return platform::ConfigHome() + "/Quorvane/Veltrop.conf";
}

std::string CAppSettings::UserFolder()
{
    return platform::ConfigHome() + "/Quorvane/Veltrop/";
}

// m_strServer starts at the resource default, so a settings object that is never loaded still has
// a server; the other fields take their in-class defaults.
CAppSettings::CAppSettings(std::string path)
    : m_strServer(res::kDefaultServerAddress), m_strPath(std::move(path))
{
}

void CAppSettings::Load()
{
    const platform::SettingsStore store(m_strPath, kGroup);
    m_strServer = store.ReadText("Server", res::kDefaultServerAddress);
    m_nPort = static_cast<int>(store.ReadNumber("Port", 20));
    m_nType = static_cast<int>(store.ReadNumber("Type", 0));
    m_strJobname = store.ReadText("Jobname", "");
    m_strUsername = store.ReadText("Username", "");
    m_strFolder = store.ReadText("Folder", "");
    m_bPublic = store.ReadNumber("Public", 1) == 1;
}

bool CAppSettings::Save() const
{
    platform::SettingsStore store(m_strPath, kGroup);
    // Each later write runs even after an earlier one fails, because `written` stands on the right
    // of the &&. Save returns false if any write or the final Flush fails.
    bool written = store.WriteText("Server", m_strServer);
    written = store.WriteNumber("Port", m_nPort) && written;
    written = store.WriteNumber("Type", m_nType) && written;
    written = store.WriteText("Jobname", m_strJobname) && written;
    written = store.WriteText("Username", m_strUsername) && written;
    written = store.WriteText("Folder", m_strFolder) && written;
    written = store.WriteNumber("Public", m_bPublic ? 1 : 0) && written;
    return store.Flush() && written;
}

std::string& SessionPassword()
{
    // A function-local static: it is built on first use, and every caller shares the one string
    // for the rest of the run.
    static std::string password;
    return password;
}

std::string DefaultSessionName(std::time_t now)
{
    std::tm local{};
    if (!localtime_r(&now, &local))
        return std::string();
    char buffer[128];
    // strftime returns 0 when the text does not fit, which also gives an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "VT-%m%d-%H.%M", &local);
    return std::string(buffer, length);
}

std::string CertificateFileFor(std::time_t now)
{
    std::tm changeover{};
    changeover.tm_year = 2015 - 1900;
    changeover.tm_mon = 9 - 1;
    changeover.tm_mday = 20;
    changeover.tm_hour = 21;
    changeover.tm_min = 45;
    changeover.tm_sec = 13;
    changeover.tm_isdst = -1;  // the system decides whether summer time applies
    // mktime reads the fields as local time; for example, a `now` one second before that moment
    // gives "cacert.pem".
    return now < std::mktime(&changeover) ? "cacert.pem" : "newcert.pem";
}
