// The in-memory window: controls are plain records built from the template,
// and the event loop is a Boost.Asio io_context on the thread that calls
// runModal (steady_timer for timers, post for posted messages, so posting is
// safe from any thread).
//
// Tests act as the user through a driver that runModal calls once the dialog
// is initialised: click buttons, type into fields, press keys, close the
// window, and let the loop run until something happens. When the driver
// returns and the dialog is still open, the window is closed as a user
// would, and must then end within a bound.
#pragma once

#include "res/dialog_template.hpp"
#include "ui/window.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class HeadlessWindow : public Window {
public:
    using Driver = std::function<void(HeadlessWindow&)>;

    // `driver` is read when runModal starts; it may be empty.
    HeadlessWindow(const res::DialogTemplate& dialog, WindowEvents& events,
                   std::shared_ptr<const Driver> driver);
    ~HeadlessWindow() override;

    int runModal() override;
    void endDialog(int result) override;
    bool exists() const override { return exists_; }
    bool controlExists(int id) const override;
    WindowHandle handle() const override { return link_.handle(); }

    std::string title() const override;
    void setTitle(const std::string& text) override;
    void setIcon(int resourceId) override;

    std::string text(int id) const override;
    void setText(int id, const std::string& text) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isEnabled(int id) const override;
    void enable(int id, bool enabled) override;
    bool isVisible(int id) const override;
    void show(int id, bool visible) override;

    int addString(int id, const std::string& text) override;
    void resetContent(int id) override;
    int count(int id) const override;
    std::string itemText(int id, int index) const override;
    int currentSelection(int id) const override;
    void setCurrentSelection(int id, int index) override;

    void setRange(int id, int low, int high) override;

    void setFocus(int id) override;
    int focusedControl() const override { return exists_ ? focus_ : 0; }

    void setTimer(int id, int periodMs) override;
    void killTimer(int id) override;

    // What the user does. Each returns false (and does nothing) when the
    // control does not exist, is disabled or hidden, or is of the wrong kind.
    // A click checks an automatic check box or radio button (unchecking the
    // rest of its radio group) and then reports the command.
    bool click(int id);
    // Replaces the text of an edit field or a combo box's edit field.
    bool type(int id, const std::string& text);
    // Selects an item of a list or combo box, as with the mouse.
    bool select(int id, int index);
    // Moves an up-down control by `steps` within its range and writes the
    // new position into its buddy.
    bool spin(int id, int steps);
    void pressKey(int key);
    // The close box.
    void close();
    // Delivers a tick of timer `id` now, if that timer runs.
    void fireTimer(int id);

    // Dispatches events until `condition` holds, the dialog ends, or `limit`
    // passes; returns whether `condition` held.
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Dispatches the events that are ready now; returns how many ran.
    std::size_t poll();

    bool ended() const { return ended_; }
    // The period of a running timer.
    std::optional<int> timerPeriod(int id) const;
    // The range of an up-down control, (0, 0) when there is none.
    std::pair<int, int> range(int id) const;
    int icon() const { return icon_; }

private:
    struct Control {
        const res::ControlTemplate* entry;
        std::string text;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        std::vector<std::string> items;
        int selection = -1;
        int low = 0;
        int high = 100;
        int buddy = 0;  // up-down: the control it writes to
    };
    struct Timer {
        std::unique_ptr<boost::asio::steady_timer> timer;
        std::chrono::milliseconds period;
        unsigned generation;
    };

    void create();
    void dispatch();
    void destroy();
    Control* find(int id);
    const Control* find(int id) const;
    Control* findUsable(int id, res::ControlKind kind);
    void focusFirstTabStop();
    void armTimer(int id, Timer& timer);
    void onTimerExpired(int id, unsigned generation);
    void deliver(unsigned message);

    const res::DialogTemplate& dialog_;
    WindowEvents& events_;
    std::shared_ptr<const Driver> driver_;  // shared with the backend
    std::unique_ptr<boost::asio::io_context> io_;  // one per run of the window
    WindowLink link_;
    bool exists_ = false;
    bool ended_ = false;
    int result_ = 0;
    std::string title_;
    int icon_ = 0;
    int focus_ = 0;
    std::map<int, Control> controls_;
    std::map<int, Timer> timers_;
    unsigned timerGeneration_ = 0;
};

}  // namespace ui
