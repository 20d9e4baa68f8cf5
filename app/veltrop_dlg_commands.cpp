// Start, Stop, Remove and the "?" button of the main window.
#include "app/veltrop_dlg.hpp"

#include "app/text_forms.hpp"
#include "input/com_file.hpp"
#include "input/com_serial.hpp"
#include "platform/user_folders.hpp"
#include "res/resource.hpp"
#include "worker/session_requests.hpp"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// Characters a session name or password must not contain, in the order the
// message lists them.
constexpr char kForbidden[] = "#<$+%>!'&*|{?\"=}/:\\@";

bool HasForbidden(const std::string& text)
{
    // All of them are ASCII, and no byte of a UTF-8 sequence is, so a byte
    // search finds exactly the characters.
    return text.find_first_of(kForbidden) != std::string::npos;
}

}  // namespace

bool CVeltropDlg::ValidateStart()
{
    ui::Window& w = window();
    if (!m_pWorker->connected) {
        messageBox("No connection available.");
        return false;
    }
    SessionPassword() = w.text(IDC_PASSWORD);
    if (SessionPassword().empty()) {
        messageBox("Password required.");
        w.setFocus(IDC_PASSWORD);
        return false;
    }
    m_settings.m_strJobname = w.text(IDC_JOBNAME);
    m_settings.m_strUsername = w.text(IDC_USERNAME);
    if (m_settings.m_strJobname.empty()) {
        messageBox("Session name required.");
        w.setFocus(IDC_JOBNAME);
        return false;
    }
    if (HasForbidden(m_settings.m_strJobname) || HasForbidden(SessionPassword())) {
        messageBox(std::string("Do not use invalid characters: ") + kForbidden);
        return false;
    }
    return true;
}

bool CVeltropDlg::OpenInput()
{
    if (m_nInputType == 0) {
        const std::int64_t typed = ReadNumber(WindowToWide(window().text(IDC_PORT)));
        const int n = static_cast<int>(std::clamp<std::int64_t>(typed, INT_MIN, INT_MAX - 1));
        m_settings.m_nPort = n;
        const bool paired = CreateVirtualPortPair("COM" + std::to_string(n), "COM" + std::to_string(n + 1),
                                                  m_options.pairLibrary);
        const int port = paired ? n + 1 : n;
        m_pComm = std::make_unique<CComSerial>();
        return m_pComm->Open("COM" + std::to_string(port) + ":9600,n,8,1");
    }
    const std::optional<std::string> chosen = openFile(platform::FolderOf(m_settings.m_strFolder));
    if (!chosen)
        return false;
    m_settings.m_strFolder = *chosen;
    m_pComm = std::make_unique<CComFile>();
    return m_pComm->Open(*chosen);
}

void CVeltropDlg::OnStart()
{
    if (!ValidateStart())
        return;
    m_pComm.reset();
    DoDataExchange(false);
    const bool opened = OpenInput();
    if (!m_pComm)
        return;  // the open-file dialog was cancelled
    SetInputStatus(opened ? "input opened" : "input error.");
    m_strPending.clear();
    m_cache.clear();
    DropReplays();
    m_nBytesReceived = 0;
    window().setText(IDC_BYTES_RECEIVED, "");
    window().setText(IDC_TRANSFERRED, "");
    if (opened)
        SessionCheck(*m_pWorker, SessionName());
}

void CVeltropDlg::OnStop()
{
    // Replay chunks queued now would reach the server after the disconnect.
    DropReplays();
    SessionDisconnect(*m_pWorker, SessionName());
    SetSessionStatus("Session disconnected");
    if (m_pComm)
        m_pComm->Close();
    SetInputStatus("input closed");
}

void CVeltropDlg::OnRemove()
{
    const int selected = window().currentSelection(IDC_USERS);
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_userIds.size())
        return;
    if (window().itemText(IDC_USERS, selected).find("(host)") != std::string::npos)
        return;
    const std::u16string& removed = m_userIds[selected];
    const ArgMap data{{keys::licenseid, removed}};
    if (!QueueSessionCmd(data, *m_pWorker, SessionName(), cmds::revoke))
        return;
    // What is still to be replayed to that participant is not built; the
    // requests already queued for them follow the revoke.
    m_replays.erase(std::remove_if(m_replays.begin(), m_replays.end(),
                                   [&](const Replay& r) { return r.sender == removed; }),
                    m_replays.end());
}

void CVeltropDlg::OnShowPassword()
{
    messageBox("Password: " + SessionPassword());
}
