/*
 * Builds and tears down the main window and handles its dialog events. The constructor routes
 * cache notices to the input status line, creates the worker with the two free-function callbacks,
 * and registers itself as the main window only at the end. onInitDialog fills the controls, starts
 * the pump timer and links the worker's wake-up to kWakeMessage, whose handler drains the replies.
 * DoDataExchange moves values between the controls and the settings in both directions, and saving
 * also checks for a server change.
 */
#include "app/veltrop_dlg.hpp"

#include "app/text_forms.hpp"
#include "platform/log.hpp"
#include "platform/sleep.hpp"
#include "res/resource.hpp"

namespace {

// Reached by the worker callbacks through MainWindow; null whenever no window is registered.
CVeltropDlg* theMainWindow = nullptr;

}  // namespace

CVeltropDlg* MainWindow()
{
    return theMainWindow;
}

CVeltropDlg::CVeltropDlg(ui::Backend& backend, CAppSettings& settings)
    : CVeltropDlg(backend, settings, Options())
{
}

CVeltropDlg::CVeltropDlg(ui::Backend& backend, CAppSettings& settings, Options options)
    : Dialog(backend, IDD_VELTROP_DIALOG),
      m_cache(options.cacheLimits),
      m_nInputType(settings.m_nType),
      m_hIcon(IDR_MAINFRAME),
      m_settings(settings),
      m_options(std::move(options))
{
    // Trouble with the scratch file, and recovery from it, shows up as the input status text.
    m_cache.setNoticeHandler([this](const std::string& text) { SetInputStatus(text); });
    m_pWorker = std::make_unique<SocketThread>();
    m_pWorker->onConnectionStatus = HandleConnectionStatus;
    m_pWorker->onSessionReply = HandleSessionReply;
    // Now uses the test clock when one is given, so the chosen certificate file follows that
    // clock.
    m_strCertFile = CertificateFileFor(Now());
    // With startWorker false, only the queues are set up, and the test plays the worker's part.
    if (m_options.startWorker)
        m_pWorker->Start(m_settings.m_strServer, m_strCertFile);
    else
        m_pWorker->Prepare(m_settings.m_strServer, m_strCertFile);
    // Last, so a constructor that throws leaves no pointer to itself behind.
    theMainWindow = this;
}

CVeltropDlg::~CVeltropDlg()
{
    // OnStop queues the disconnect while the worker still runs; the pause comes before reset stops
    // and deletes the worker.
    OnStop();
    platform::Sleep(m_options.closePauseMs);
    m_pWorker.reset();
    m_users.clear();
    m_userIds.clear();
    // Clears the pointer only if it still points to this window, so a later window's registration
    // is left as it is.
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

bool CVeltropDlg::onInitDialog()
{
    DoDataExchange(true);
    ui::Window& w = window();
    w.setIcon(m_hIcon);
    SetInputStatus("Waiting...");
    SetSessionStatus("Initializing...");
    w.setTimer(kPumpTimer, kPumpPeriodMs);
    w.setRange(IDC_PORT_SPIN, 1, 100);
    w.setText(IDC_SERVER, m_settings.m_strServer);
    m_bPublic = m_settings.m_bPublic;
    // Run a second time because m_bPublic was set only after the first run, so the checkbox now
    // shows the saved visibility.
    DoDataExchange(true);

    // Replies that arrived before the window existed wait in the queue: drain
    // them now, and have every later one wake this window.
    const ui::WindowHandle handle = w.handle();
    // The wake-up captures the handle by value and not this window, and only posts a message; the
    // draining itself happens in onMessage on the window thread.
    m_pWorker->SetWindowWake([handle] { handle.post(kWakeMessage); });
    // One wake-up is posted now, because replies queued before this point would otherwise wait for
    // the next one.
    handle.post(kWakeMessage);
    return true;
}

void CVeltropDlg::DoDataExchange(bool load)
{
    ui::Window& w = window();
    if (load) {
        // Every load replaces the session name with a default built from the current time.
        m_settings.m_strJobname = DefaultSessionName(Now());
        w.setChecked(IDC_PUBLIC, m_bPublic != 0);
        checkRadio(IDC_RADIO_COM, IDC_RADIO_FILE, IDC_RADIO_COM + m_nInputType);
        w.setText(IDC_PORT, std::to_string(m_settings.m_nPort));
        w.setText(IDC_JOBNAME, m_settings.m_strJobname);
        w.setText(IDC_USERNAME, m_settings.m_strUsername);
        return;
    }
    m_bPublic = w.isChecked(IDC_PUBLIC);
    const int checked = checkedRadio(IDC_RADIO_COM, IDC_RADIO_FILE);
    // A result of 0 means no button is checked and gives -1; otherwise the value is the offset
    // from IDC_RADIO_COM, 0 for the COM port.
    m_nInputType = checked ? checked - IDC_RADIO_COM : -1;
    m_settings.m_nType = m_nInputType;
    m_settings.m_bPublic = m_bPublic != 0;
    CheckServerSwitch();
}

void CVeltropDlg::CheckServerSwitch()
{
    const std::string edited = window().text(IDC_SERVER);
    if (edited == m_settings.m_strServer)
        return;
    // While closing, no question is asked: the edited server is saved as it stands.
    if (!m_bClosing &&
        !askYesNo("You must exit and re-start to switch to a different server. Exit now?"))
        return;
    m_settings.m_strServer = edited;
    // Closing is posted and not done at once, so the current handler finishes first.
    window().handle().post(ui::kCloseMessage);
}

void CVeltropDlg::onOk()
{
    DoDataExchange(false);
}

void CVeltropDlg::onCancel()
{
    OnStop();
    // Set before the data exchange, so CheckServerSwitch takes a changed server without asking.
    m_bClosing = true;
    DoDataExchange(false);
    endDialog(ui::kIdCancel);
}

void CVeltropDlg::onCommand(int id)
{
    switch (id) {
    case IDC_START:
        OnStart();
        break;
    case IDC_STOP:
        OnStop();
        break;
    case IDC_REMOVE:
        OnRemove();
        break;
    case IDC_SHOW_PASSWORD:
        OnShowPassword();
        break;
    default:
        Dialog::onCommand(id);
    }
}

void CVeltropDlg::onTimer(int id)
{
    if (id == kPumpTimer)
        PumpInput();
}

void CVeltropDlg::onMessage(unsigned message)
{
    if (message == kWakeMessage && m_pWorker)
        m_pWorker->DrainReplies();
}

int CVeltropDlg::preTranslateKeyDown(int key)
{
    return key == ui::kKeyEscape ? 0 : key;
}

void CVeltropDlg::SetInputStatus(const std::string& text)
{
    if (window().controlExists(IDC_INPUT_STATUS))
        window().setText(IDC_INPUT_STATUS, text);
}

void CVeltropDlg::SetSessionStatus(const std::string& text)
{
    if (window().controlExists(IDC_SESSION_STATUS))
        window().setText(IDC_SESSION_STATUS, text);
}

std::time_t CVeltropDlg::Now() const
{
    // An empty clock function falls back to the system time.
    return m_options.clock ? m_options.clock() : std::time(nullptr);
}

std::u16string CVeltropDlg::SessionName() const
{
    return WindowToWide(m_settings.m_strJobname);
}

