#include "app/app_settings.hpp"

#include "res/dialog_template.hpp"
#include "ui/wx/wx_text.hpp"

#include <wx/fileconf.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kGroup = "/Comm";

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Creates `folder` and its missing parents, each readable by the owner only.
void MakeFolders(const std::string& folder)
{
    for (std::string::size_type at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0700);
        if (at == std::string::npos)
            return;
    }
}

std::unique_ptr<wxFileConfig> OpenConfig(const std::string& path)
{
    auto config = std::make_unique<wxFileConfig>("Veltrop", "Quorvane", ui::toWx(path), wxString(),
                                                 wxCONFIG_USE_LOCAL_FILE);
    config->SetUmask(077);
    config->SetPath(kGroup);
    return config;
}

}  // namespace

std::string CAppSettings::DefaultPath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (configHome && *configHome) {
        base = configHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/Quorvane/Veltrop.conf";
}

CAppSettings::CAppSettings(std::string path)
    : m_strServer(res::kDefaultServerAddress), m_strPath(std::move(path))
{
}

void CAppSettings::Load()
{
    const std::unique_ptr<wxFileConfig> config = OpenConfig(m_strPath);
    wxString text;
    long number = 0;

    config->Read("Server", &text, ui::toWx(res::kDefaultServerAddress));
    m_strServer = ui::fromWx(text);
    config->Read("Port", &number, 20L);
    m_nPort = static_cast<int>(number);
    config->Read("Type", &number, 0L);
    m_nType = static_cast<int>(number);
    config->Read("Jobname", &text, wxString());
    m_strJobname = ui::fromWx(text);
    config->Read("Username", &text, wxString());
    m_strUsername = ui::fromWx(text);
    config->Read("Folder", &text, wxString());
    m_strFolder = ui::fromWx(text);
    config->Read("Public", &number, 1L);
    m_bPublic = number == 1;
}

bool CAppSettings::Save() const
{
    MakeFolders(FolderOf(m_strPath));
    const std::unique_ptr<wxFileConfig> config = OpenConfig(m_strPath);
    bool written = config->Write("Server", ui::toWx(m_strServer));
    written = config->Write("Port", static_cast<long>(m_nPort)) && written;
    written = config->Write("Type", static_cast<long>(m_nType)) && written;
    written = config->Write("Jobname", ui::toWx(m_strJobname)) && written;
    written = config->Write("Username", ui::toWx(m_strUsername)) && written;
    written = config->Write("Folder", ui::toWx(m_strFolder)) && written;
    written = config->Write("Public", m_bPublic ? 1L : 0L) && written;
    return config->Flush() && written;
}

std::string& SessionPassword()
{
    static std::string password;
    return password;
}

std::string DefaultSessionName(std::time_t now)
{
    std::tm local{};
    if (!localtime_r(&now, &local))
        return std::string();
    char buffer[128];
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
    return now < std::mktime(&changeover) ? "cacert.pem" : "newcert.pem";
}
