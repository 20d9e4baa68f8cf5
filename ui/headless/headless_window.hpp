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
#include "ui/headless/headless_controls.hpp"
#include "ui/headless/headless_timers.hpp"
#include "ui/window.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
    bool controlExists(int id) const override { return controls_.find(id) != nullptr; }
    WindowHandle handle() const override { return link_.handle(); }
    void setIcon(int resourceId) override;

    std::string text(int id) const override { return controls_.text(id); }
    void setText(int id, const std::string& text) override { controls_.setText(id, text); }
    bool isChecked(int id) const override { return controls_.isChecked(id); }
    void setChecked(int id, bool checked) override { controls_.setChecked(id, checked); }

    int addString(int id, const std::string& text) override { return controls_.addString(id, text); }
    void resetContent(int id) override { controls_.resetContent(id); }
    int count(int id) const override { return controls_.count(id); }
    std::string itemText(int id, int index) const override { return controls_.itemText(id, index); }
    int currentSelection(int id) const override { return controls_.currentSelection(id); }
    void setCurrentSelection(int id, int index) override { controls_.setCurrentSelection(id, index); }

    void setRange(int id, int low, int high) override { controls_.setRange(id, low, high); }
    void setFocus(int id) override;
    void setTimer(int id, int periodMs) override
    {
        if (timers_)
            timers_->set(id, periodMs);
    }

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
    // passes; returns whether `condition` held. The condition is looked at
    // after each event, so it should depend on what the events do (or be
    // met within a tick of a running timer).
    bool runUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Dispatches the events that are ready now; returns how many ran.
    std::size_t poll();

    // What a test sets or looks at beyond what the program does.
    bool ended() const { return ended_; }
    std::string title() const { return exists_ ? dialog_.caption : std::string(); }
    int icon() const { return icon_; }
    // Id of the control that has the focus, 0 for none.
    int focusedControl() const { return exists_ ? focus_ : 0; }
    void enable(int id, bool enabled);
    void show(int id, bool visible);
    void killTimer(int id)
    {
        if (timers_)
            timers_->kill(id);
    }
    // The period of a running timer.
    std::optional<int> timerPeriod(int id) const { return timers_ ? timers_->period(id) : std::nullopt; }
    // The range of an up-down control, (0, 0) when there is none.
    std::pair<int, int> range(int id) const { return controls_.range(id); }

private:
    void create();
    void dispatch();
    void destroy();
    void onTick(int id);

    const res::DialogTemplate& dialog_;
    WindowEvents& events_;
    std::shared_ptr<const Driver> driver_;  // shared with the backend
    std::unique_ptr<boost::asio::io_context> io_;  // one per run of the window
    std::unique_ptr<HeadlessTimers> timers_;  // on io_, so they go first
    WindowLink link_;
    bool exists_ = false;
    bool ended_ = false;
    int result_ = 0;
    int icon_ = 0;
    int focus_ = 0;
    HeadlessControls controls_;
};

}  // namespace ui
