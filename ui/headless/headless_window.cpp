/*
 * Drives a modal dialog in memory: runModal builds a fresh io_context, timers, controls and handle
 * link in create, runs onInitDialog, the driver and then the loop in dispatch, and tears
 * everything down in destroy, also when an exception escapes. Posted messages, timer ticks and
 * user actions all end in WindowEvents, and the entry points check exists_ and ended_ so that
 * events stop after endDialog. endDialog only sets flags; the loops in dispatch and runUntil see
 * them once the current event returns.
 */
#include "ui/headless/headless_window.hpp"

#include "ui/dialog_rules.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <stdexcept>

namespace ui {

using res::ControlKind;
using Control = HeadlessControls::Control;

HeadlessWindow::HeadlessWindow(const res::DialogTemplate& dialog, WindowEvents& events,
                               std::shared_ptr<const Driver> driver)
    : dialog_(dialog), events_(events), driver_(std::move(driver))
{
}

HeadlessWindow::~HeadlessWindow()
{
    // destroy works on empty members too, so a window that never ran or already ran is handled.
    destroy();
}

int HeadlessWindow::runModal()
{
    // A nested run would rebuild io_ and the controls under the running one, so it is refused.
    if (exists_)
        throw std::logic_error("the window already runs");
    create();
    try {
        dispatch();
    } catch (...) {
        destroy();
        throw;
    }
    destroy();
    return result_;
}

void HeadlessWindow::dispatch()
{
    // Keeps run_one waiting for posts from other threads when nothing is due;
    // it goes before destroy() drops the loop.
    auto work = boost::asio::make_work_guard(*io_);
    if (events_.onInitDialog())
        setFocus(firstTabStop(dialog_, [this](int id) { return controls_.find(id)->usable(); }));
    // Events only run while the driver calls runUntil or poll; a dialog it leaves open gets the
    // close box, and onCancel must lead to endDialog within runUntil's default 30 s limit or
    // runModal throws.
    if (!ended_ && driver_ && *driver_) {
        (*driver_)(*this);
        if (!ended_) {
            close();
            if (!runUntil([this] { return ended_; }))
                throw std::runtime_error("the dialog did not end after it was closed");
        }
    }
    // The work guard keeps run_one blocking instead of returning at once when nothing is queued.
    while (!ended_)
        io_->run_one();
}

void HeadlessWindow::endDialog(int result)
{
    // Only the first call in a run counts; a later endDialog cannot change the result.
    if (!exists_ || ended_)
        return;
    ended_ = true;
    result_ = result;
}

void HeadlessWindow::create()
{
    io_ = std::make_unique<boost::asio::io_context>();
    timers_ = std::make_unique<HeadlessTimers>(*io_, [this](int id) { onTick(id); });
    ended_ = false;
    result_ = 0;
    icon_ = 0;
    focus_ = 0;
    controls_.build(dialog_);
    exists_ = true;
    boost::asio::io_context* io = io_.get();
    // Other threads reach the window only through this function, which posts to the loop; a
    // message that arrives after the dialog ended is dropped.
    link_.open([this, io](unsigned message) {
        boost::asio::post(*io, [this, message] {
            if (exists_ && !ended_)
                dispatchMessage(events_, message);
        });
    });
}

void HeadlessWindow::destroy()
{
    // No thread may post once the loop is gone; timers go before their loop.
    link_.close();
    exists_ = false;
    timers_.reset();
    controls_.clear();
    io_.reset();
}

void HeadlessWindow::setIcon(int resourceId)
{
    if (exists_)
        icon_ = resourceId;
}

void HeadlessWindow::setFocus(int id)
{
    if (controls_.find(id))
        focus_ = id;
}

void HeadlessWindow::enable(int id, bool enabled)
{
    if (Control* control = controls_.find(id))
        control->enabled = enabled;
}

void HeadlessWindow::show(int id, bool visible)
{
    if (Control* control = controls_.find(id))
        control->visible = visible;
}

void HeadlessWindow::onTick(int id)
{
    if (exists_ && !ended_)
        events_.onTimer(id);
}

void HeadlessWindow::fireTimer(int id)
{
    // The tick goes straight to onTick and leaves the timer's next expiry unchanged.
    if (timerPeriod(id))
        onTick(id);
}

bool HeadlessWindow::click(int id)
{
    Control* control = controls_.find(id);
    if (ended_ || !control || !control->usable())
        return false;
    // Without the auto style a click reports the command but leaves the check state to the
    // dialog's code.
    bool autoCheck = control->entry->style & res::autoCheck;
    switch (control->kind()) {
    case ControlKind::pushButton:
        break;
    case ControlKind::checkBox:
        if (autoCheck)
            control->checked = !control->checked;
        break;
    case ControlKind::radioButton:
        if (autoCheck)
            controls_.checkInGroup(dialog_, id);
        break;
    default:
        // Any other kind is not clickable, so neither the focus nor a command is reported.
        return false;
    }
    focus_ = id;
    events_.onCommand(id);
    return true;
}

bool HeadlessWindow::type(int id, const std::string& text)
{
    Control* control = controls_.findUsable(id, ControlKind::edit);
    if (!control)
        control = controls_.findUsable(id, ControlKind::comboBox);
    if (!control || ended_)
        return false;
    focus_ = id;
    // Only the text changes and no event is reported; the dialog sees it by reading text().
    control->text = text;
    return true;
}

bool HeadlessWindow::select(int id, int index)
{
    Control* control = controls_.findUsable(id, ControlKind::listBox);
    if (!control)
        control = controls_.findUsable(id, ControlKind::comboBox);
    // Indexes outside the items are refused here, so a user selection never clears the selection.
    if (!control || ended_ || index < 0 || index >= static_cast<int>(control->items.size()))
        return false;
    focus_ = id;
    controls_.setCurrentSelection(id, index);
    return true;
}

bool HeadlessWindow::spin(int id, int steps)
{
    Control* control = controls_.findUsable(id, ControlKind::upDown);
    // Only the up-down control must be usable; its buddy may be disabled or hidden, and the focus
    // does not move.
    Control* buddy = control ? controls_.find(control->buddy) : nullptr;
    if (!buddy || ended_)
        return false;
    // The new text comes from the buddy's current text, the range and the steps; no event is
    // reported.
    buddy->text = stepBuddyText(buddy->text, control->low, control->high, steps);
    return true;
}

void HeadlessWindow::pressKey(int key)
{
    if (!exists_ || ended_)
        return;
    // Names the push button Enter would click: the focused control if it is an enabled push
    // button, its visibility not checked, else 0.
    dispatchKeyDown(events_, key, [this] {
        const Control* focused = controls_.find(focus_);
        bool button = focused && focused->kind() == ControlKind::pushButton && focused->enabled;
        return button ? focus_ : 0;
    });
}

void HeadlessWindow::close()
{
    // Whether the dialog ends is up to onCancel.
    if (exists_ && !ended_)
        events_.onCancel();
}

bool HeadlessWindow::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    // io_ is null outside a run, so then the loop is skipped and only the condition is looked at.
    while (io_ && !condition() && !ended_) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        // Sleeps until a timer falls due or something is posted: only the
        // events that ran can have changed the condition (a running timer
        // also bounds how late a condition set from outside is seen).
        io_->run_one_for(deadline - now);
    }
    // Looked at again, so a run that stopped on the deadline or on endDialog still returns true if
    // the condition holds.
    return condition();
}

std::size_t HeadlessWindow::poll()
{
    return io_ ? io_->poll() : 0;
}

}  // namespace ui
