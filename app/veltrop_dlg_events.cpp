// The window's reaction to what the server says.
#include "app/veltrop_dlg.hpp"

#include "app/text_forms.hpp"
#include "res/resource.hpp"
#include "worker/session_requests.hpp"
#include "worker/stream_text.hpp"

namespace {

// Returns a pointer so that a missing key can be told apart from a key with an empty value.
const std::u16string* Find(const ArgMap& args, const char16_t* key)
{
    const auto it = args.find(key);
    return it == args.end() ? nullptr : &it->second;
}

std::u16string Get(const ArgMap& args, const char16_t* key)
{
    const std::u16string* value = Find(args, key);
    return value ? *value : std::u16string();
}

}  // namespace

// Only the status text is used; the kind and the arguments are ignored.
void HandleConnectionStatus(int, const std::u16string& status, const ArgMap*)
{
    if (CVeltropDlg* window = MainWindow())
        window->OnConnectionStatus(status);
}

void HandleSessionReply(bool ok, const std::u16string& sessionId, const std::u16string& name,
                        const ArgMap* args)
{
    CVeltropDlg* window = MainWindow();
    if (!window)
        return;
    // Replies without arguments are passed an empty map, so OnSessionReply always receives a valid
    // reference.
    const ArgMap none;
    window->OnSessionReply(ok, sessionId, name, args ? *args : none);
}

void CVeltropDlg::OnConnectionStatus(const std::u16string& status)
{
    if (status == u"CONNECTED")
        SetSessionStatus(m_pWorker->IsOnLanServer() ? "LAN Connected" : "Connected");
    else if (status == u"CONNECTION_FAILED")
        SetSessionStatus("Connection offline");
}

void CVeltropDlg::OnSessionReply(bool ok, const std::u16string& sessionId, const std::u16string& name,
                                 const ArgMap& args)
{
    // A failed check for a name not yet reported stops here and records the name. The next Start
    // with that same name fails the check again, but then opens the session anyway as an alternate
    // provider.
    if (name == funcs::sessionCheck) {
        if (!ok && m_settings.m_strJobname != m_strNameInUse) {
            SetSessionStatus("Session name in use. Hit start to join as alternate provider.");
            m_strNameInUse = m_settings.m_strJobname;
            return;
        }
        // Taken from the control at reply time; an empty field leaves the password flag off.
        const std::string password = window().text(IDC_PASSWORD);
        DoDataExchange(false);
        int flags = sessionFlags::always;
        if (m_bPublic)
            flags |= sessionFlags::isPublic;
        if (!password.empty())
            flags |= sessionFlags::password;
        SessionOpen(flags, *m_pWorker, SessionName(), WindowToWide(m_settings.m_strUsername),
                    WindowToWide(password));
        return;
    }
    if (name == funcs::sessionOpen) {
        if (!ok)
            SetSessionStatus("Session error:" + WideToWindow(Get(args, keys::err)));
        else
            SetSessionStatus("Session " + WideToWindow(sessionId) + " opened");
    } else if (name == cmds::send) {
        // Only getcache messages are answered; every other send is ignored.
        if (Get(args, keys::msgtype) != cmds::getcache)
            return;
        // A missing cachepos reads as 0 and replays from the start; a negative position is
        // ignored.
        const std::int64_t from = ReadNumber(Get(args, keys::cachepos));
        if (from >= 0)
            StartReplay(Get(args, keys::licenseid), from);
    } else if (name == cmds::broadcast) {
        StoreBroadcast(args);
    } else if (name == cmds::users) {
        ShowUsers(args);
    } else if (name == cmds::sessionDisconnect) {
        SetSessionStatus("Session disconnected.");
    }
}

void CVeltropDlg::StoreBroadcast(const ArgMap& args)
{
    const std::u16string* stream = Find(args, keys::stream);
    if (!stream)
        return;
    const std::int64_t pos = ReadNumber(Get(args, keys::streampos));
    // The chunk is refused when it would need more padding than the limit allows. For example,
    // with a cache of 100 bytes, a chunk at position 100 + 256 MiB is taken, but one a byte
    // further is not. Positions below the size are always taken.
    if (pos < 0 || pos - static_cast<std::int64_t>(m_cache.size()) > kMaxStreamPadding)
        return;
    // Cuts the cache to pos when pos is below the size, or pads it with zeros up to pos when
    // above, so the chunk lands exactly at its stream position.
    m_cache.resize(static_cast<std::uint64_t>(pos));
    m_cache.append(DecodeStream(*stream));
}

void CVeltropDlg::ShowUsers(const ArgMap& args)
{
    ui::Window& w = window();
    // Every argument becomes one user entry. Because the std::map is ordered by identifier, the
    // list box order follows that ordering, and m_userIds is filled in parallel with it.
    m_users = args;
    const int selected = w.currentSelection(IDC_USERS);
    w.resetContent(IDC_USERS);
    m_userIds.clear();
    for (const auto& [id, text] : m_users) {
        m_userIds.push_back(id);
        w.addString(IDC_USERS, WideToWindow(text));
    }
    // Restores the earlier index, which can now point to a different user if the list has changed.
    w.setCurrentSelection(IDC_USERS, selected);
}
