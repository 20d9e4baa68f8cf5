// The main window: the input side (device, bytes received, input status), the
// session side (name, password, visibility, users, session status), the
// data-transferred counter and the server address. Written once against the
// dialog layer, so the wxWidgets window and the headless one in tests run the
// same code.
//
// The window owns the worker, the input device, the bytes read but not yet
// sent (m_strPending), the session stream (m_cache: everything sent or
// received since the last Start, its older part on disk; its length is the
// position of the next byte) and the user list. Timer 1 pumps input into the
// session every 250 ms; the worker's wake-up drains the server's replies into
// HandleConnectionStatus and HandleSessionReply.
//
// Live input and stream replays share "main2back" and its 128 places, but
// replays wait in its background lane, which the worker serves only when no
// other request waits: live input and session requests never queue behind a
// replay. Each tick the input pump goes first and may fill the queue; replays
// then follow, one getcache after the other in the order they came, each
// answered in full, while fewer than kReplayQueueLimit of their requests
// wait. A replay that does not fit now goes on at the next tick where it
// stopped. Start and Stop drop the replays still pending or queued, so none
// of them reaches the server after the session is left.
#pragma once

#include "app/app_settings.hpp"
#include "app/pending_input.hpp"
#include "app/stream_cache.hpp"
#include "input/comm.hpp"
#include "input/virtual_port_pair.hpp"
#include "ui/dialog.hpp"
#include "worker/protocol.hpp"
#include "worker/socket_thread.hpp"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVeltropDlg : public ui::Dialog {
public:
    // What tests replace; the defaults are the program's own.
    struct Options {
        std::function<std::time_t()> clock;  // empty: the system clock
        CPairLibrary pairLibrary;            // the virtual-pair library
        std::uint32_t closePauseMs = 2000;   // pause before the worker is stopped
        // false: queues only, no worker thread; the test acts as the worker.
        bool startWorker = true;
        StreamCache::Limits cacheLimits;     // memory held before spilling
    };

    static constexpr unsigned kWakeMessage = ui::kUserMessage + 1;
    static constexpr int kPumpTimer = 1;
    static constexpr int kPumpPeriodMs = 250;
    // Replays stop adding to the background lane once this many of their
    // requests wait there. The worker forwards one request per pass of about
    // 10 ms, some 25 between two ticks, and replays are refilled only at
    // ticks: 64 keep the link busy through a tick that comes up to about
    // 390 ms late, and leave the input pump at least 64 places, more than
    // the worker takes in a tick.
    static constexpr std::size_t kReplayQueueLimit = 64;
    // Getcache requests answered one after the other; one that arrives while
    // this many wait is dropped (and logged), so a participant that keeps
    // asking cannot make the window hold requests without bound.
    static constexpr std::size_t kMaxReplays = 64;
    // One tick reads at most this many input bytes, and none while this many
    // wait unsent, so a tick stays short and memory bounded with a fast file.
    static constexpr std::size_t kMaxReadPerTick = 1 << 20;
    static constexpr std::size_t kMaxPending = 4 << 20;
    // The most one read of the device takes: a few reads cover a tick's
    // input at full speed.
    static constexpr std::size_t kReadBlock = 64 << 10;
    // A "broadcast" from the server that would pad the cache with more zero
    // bytes than this is ignored, so one message cannot make the program
    // write without bound; chunks that continue or overwrite the cache, or
    // leave a smaller gap, are taken at any position.
    static constexpr std::int64_t kMaxStreamPadding = std::int64_t(256) << 20;

    // Creates and starts the worker for the server setting, with the
    // certificate file chosen by the date, and becomes the main window.
    CVeltropDlg(ui::Backend& backend, CAppSettings& settings);
    CVeltropDlg(ui::Backend& backend, CAppSettings& settings, Options options);
    // Stop, the pause, then the worker is stopped and deleted.
    ~CVeltropDlg() override;

    // The commands of the four buttons.
    void OnStart();
    void OnStop();
    void OnRemove();
    void OnShowPassword();

    // Status lines; nothing happens while the window does not exist.
    void SetInputStatus(const std::string& text);
    void SetSessionStatus(const std::string& text);

    // Server events (see HandleConnectionStatus and HandleSessionReply).
    void OnConnectionStatus(const std::u16string& status);
    void OnSessionReply(bool ok, const std::u16string& sessionId, const std::u16string& name,
                        const ArgMap& args);

    // One tick of timer 1: read the input, send what is pending, go on with
    // the replays.
    void PumpInput();

    const std::string& CertificateFile() const { return m_strCertFile; }

    std::unique_ptr<SocketThread> m_pWorker;
    std::unique_ptr<CComm> m_pComm;          // null before the first Start
    std::int64_t m_nBytesReceived = 0;       // since the last Start
    PendingInput m_strPending;               // read, not yet sent
    StreamCache m_cache;                     // the session stream
    std::string m_strNameInUse;              // last session name reported in use
    bool m_bClosing = false;
    int m_nInputType = 0;                    // radio group: 0 COM port, 1 file
    int m_bPublic = 0;                       // "Publicly visible"
    std::vector<std::u16string> m_userIds;   // identifiers, in list box order
    std::map<std::u16string, std::u16string> m_users;  // identifier -> display text
    int m_hIcon = 0;

protected:
    bool onInitDialog() override;
    void onOk() override;
    void onCancel() override;
    void onCommand(int id) override;
    void onTimer(int id) override;
    void onMessage(unsigned message) override;
    int preTranslateKeyDown(int key) override;

private:
    // A stream replay for one participant, sent chunk by chunk as the queue
    // has room.
    struct Replay {
        std::u16string sender;  // participant identifier, or "SESSION_OWNER"
        std::uint64_t pos;      // next byte to send
        std::uint64_t end;      // the cache length when it was asked for
    };

    // Data exchange: load (true) fills the controls from the members and
    // settings; save (false) takes them back, with the server-switch check.
    void DoDataExchange(bool load);
    void CheckServerSwitch();
    bool ValidateStart();
    bool OpenInput();

    void ReadInput();
    void SendPending();
    void SendReplays();
    void StartReplay(const std::u16string& sender, std::int64_t from);
    // Forgets the pending replays and drops their queued requests.
    void DropReplays();
    void StoreBroadcast(const ArgMap& args);
    void ShowUsers(const ArgMap& args);
    std::u16string SessionName() const;
    std::time_t Now() const;

    CAppSettings& m_settings;
    Options m_options;
    std::string m_strCertFile;
    std::deque<Replay> m_replays;
    std::vector<char> m_replayBuffer;  // the replay chunk being sent
};

// The window that the server-event callbacks reach; set while a CVeltropDlg
// exists.
CVeltropDlg* MainWindow();

// The worker's callbacks. Plain functions, run on the window thread while it
// drains replies; they do nothing when there is no main window.
void HandleConnectionStatus(int kind, const std::u16string& status, const ArgMap* args);
void HandleSessionReply(bool ok, const std::u16string& sessionId, const std::u16string& name,
                        const ArgMap* args);
