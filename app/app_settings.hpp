// The settings that survive between runs, the session password that does not,
// and the two values derived from the clock at start-up.
//
// The settings live in a settings file (platform::SettingsStore), group
// "Comm", with one value per field: "Server", "Port", "Type", "Jobname",
// "Username", "Folder", "Public".
// They are loaded once before the main window is built and saved once after it
// has closed; in between the window reads and writes the fields directly.
#pragma once

#include <ctime>
#include <string>

class CAppSettings {
public:
    // $XDG_CONFIG_HOME/Quorvane/Veltrop.conf, or ~/.config/... when unset.
    static std::string DefaultPath();
    // The per-user folder beside the settings file, with its trailing '/':
    // the window started from the menu works there, so that is where it
    // finds its trusted certificates.
    static std::string UserFolder();

    explicit CAppSettings(std::string path = DefaultPath());

    // Reads every value, each with its default when missing or unreadable.
    // "Public" is true only when the stored number is exactly 1.
    void Load();
    // Writes every value (Public as 1 or 0) into a file only its owner may
    // read, creating its folder. False when the file could not be written.
    bool Save() const;

    const std::string& Path() const { return m_strPath; }

    std::string m_strServer;       // "Server": host:port, or "LAN:4020"
    int m_nPort = 20;              // "Port": the COM port number typed
    int m_nType = 0;               // "Type": 0 serial port, 1 file
    std::string m_strFolder;       // "Folder": full path of the last input file
    std::string m_strJobname;      // "Jobname": session name
    std::string m_strUsername;     // "Username"
    bool m_bPublic = true;         // "Public"

private:
    std::string m_strPath;
};

// The session password typed at the last Start; kept in memory only.
std::string& SessionPassword();

// "VT-%m%d-%H.%M" of `now` in local time, e.g. VT-0907-20.12; empty when the
// time cannot be formatted.
std::string DefaultSessionName(std::time_t now);

// The trusted-certificate file for a program started at `now`: "cacert.pem"
// before 20 September 2015 21:45:13 local time, "newcert.pem" from then on.
std::string CertificateFileFor(std::time_t now);
