#include "ui/headless/headless_window.hpp"

#include "res/resource.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace ui {

using res::ControlKind;

namespace {

// Sorted boxes order their items without regard to case.
bool lessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool isBox(ControlKind kind)
{
    return kind == ControlKind::listBox || kind == ControlKind::comboBox;
}

}  // namespace

HeadlessWindow::HeadlessWindow(const res::DialogTemplate& dialog, WindowEvents& events,
                               std::shared_ptr<const Driver> driver)
    : dialog_(dialog), events_(events), driver_(std::move(driver))
{
}

HeadlessWindow::~HeadlessWindow()
{
    destroy();
}

int HeadlessWindow::runModal()
{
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
        focusFirstTabStop();
    if (!ended_ && driver_ && *driver_) {
        (*driver_)(*this);
        if (!ended_) {
            close();
            if (!runUntil([this] { return ended_; }))
                throw std::runtime_error("the dialog did not end after it was closed");
        }
    }
    while (!ended_)
        io_->run_one();
}

void HeadlessWindow::endDialog(int result)
{
    if (!exists_ || ended_)
        return;
    ended_ = true;
    result_ = result;
}

void HeadlessWindow::create()
{
    io_ = std::make_unique<boost::asio::io_context>();
    ended_ = false;
    result_ = 0;
    title_ = dialog_.caption;
    icon_ = 0;
    focus_ = 0;
    controls_.clear();
    int previous = 0;
    for (const res::ControlTemplate& entry : dialog_.controls) {
        int id = entry.id;
        if (id == IDC_STATIC) {
            previous = 0;
            continue;
        }
        Control& control = controls_[id];
        control.entry = &entry;
        control.text = entry.caption;
        if (entry.kind == ControlKind::upDown && (entry.style & res::autoBuddy))
            control.buddy = previous;
        previous = id;
    }
    exists_ = true;
    for (const res::ControlTemplate& entry : dialog_.controls)
        for (const std::string& item : entry.items)
            addString(entry.id, item);
    boost::asio::io_context* io = io_.get();
    link_.open([this, io](unsigned message) {
        boost::asio::post(*io, [this, message] { deliver(message); });
    });
}

void HeadlessWindow::destroy()
{
    // No thread may post once the loop is gone; timers go before their loop.
    link_.close();
    exists_ = false;
    timers_.clear();
    controls_.clear();
    io_.reset();
}

void HeadlessWindow::deliver(unsigned message)
{
    if (!exists_ || ended_)
        return;
    if (message == kCloseMessage)
        events_.onCancel();
    else
        events_.onMessage(message);
}

HeadlessWindow::Control* HeadlessWindow::find(int id)
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const HeadlessWindow::Control* HeadlessWindow::find(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

HeadlessWindow::Control* HeadlessWindow::findUsable(int id, ControlKind kind)
{
    Control* control = find(id);
    if (!control || control->entry->kind != kind || !control->enabled || !control->visible)
        return nullptr;
    return control;
}

bool HeadlessWindow::controlExists(int id) const
{
    return find(id) != nullptr;
}

std::string HeadlessWindow::title() const
{
    return exists_ ? title_ : std::string();
}

void HeadlessWindow::setTitle(const std::string& text)
{
    if (exists_)
        title_ = text;
}

void HeadlessWindow::setIcon(int resourceId)
{
    if (exists_)
        icon_ = resourceId;
}

std::string HeadlessWindow::text(int id) const
{
    const Control* control = find(id);
    return control ? control->text : std::string();
}

void HeadlessWindow::setText(int id, const std::string& text)
{
    if (Control* control = find(id))
        control->text = text;
}

bool HeadlessWindow::isChecked(int id) const
{
    const Control* control = find(id);
    return control && control->checked;
}

void HeadlessWindow::setChecked(int id, bool checked)
{
    Control* control = find(id);
    if (control && (control->entry->kind == ControlKind::checkBox ||
                     control->entry->kind == ControlKind::radioButton))
        control->checked = checked;
}

bool HeadlessWindow::isEnabled(int id) const
{
    const Control* control = find(id);
    return control && control->enabled;
}

void HeadlessWindow::enable(int id, bool enabled)
{
    if (Control* control = find(id))
        control->enabled = enabled;
}

bool HeadlessWindow::isVisible(int id) const
{
    const Control* control = find(id);
    return control && control->visible;
}

void HeadlessWindow::show(int id, bool visible)
{
    if (Control* control = find(id))
        control->visible = visible;
}

int HeadlessWindow::addString(int id, const std::string& text)
{
    Control* control = find(id);
    if (!control || !isBox(control->entry->kind))
        return -1;
    std::vector<std::string>& items = control->items;
    auto at = items.end();
    if (control->entry->style & res::sorted)
        at = std::upper_bound(items.begin(), items.end(), text, lessNoCase);
    int index = static_cast<int>(at - items.begin());
    items.insert(at, text);
    // The selection stays on the same item.
    if (control->selection >= index)
        ++control->selection;
    return index;
}

void HeadlessWindow::resetContent(int id)
{
    Control* control = find(id);
    if (!control || !isBox(control->entry->kind))
        return;
    control->items.clear();
    control->selection = -1;
}

int HeadlessWindow::count(int id) const
{
    const Control* control = find(id);
    return control ? static_cast<int>(control->items.size()) : 0;
}

std::string HeadlessWindow::itemText(int id, int index) const
{
    const Control* control = find(id);
    if (!control || index < 0 || index >= static_cast<int>(control->items.size()))
        return std::string();
    return control->items[static_cast<std::size_t>(index)];
}

int HeadlessWindow::currentSelection(int id) const
{
    const Control* control = find(id);
    return control ? control->selection : -1;
}

void HeadlessWindow::setCurrentSelection(int id, int index)
{
    Control* control = find(id);
    if (!control || !isBox(control->entry->kind))
        return;
    if (index < 0 || index >= static_cast<int>(control->items.size())) {
        control->selection = -1;
        return;
    }
    control->selection = index;
    if (control->entry->kind == ControlKind::comboBox)
        control->text = control->items[static_cast<std::size_t>(index)];
}

void HeadlessWindow::setRange(int id, int low, int high)
{
    Control* control = find(id);
    if (!control || control->entry->kind != ControlKind::upDown)
        return;
    control->low = low;
    control->high = high;
}

void HeadlessWindow::setFocus(int id)
{
    if (find(id))
        focus_ = id;
}

void HeadlessWindow::focusFirstTabStop()
{
    for (const res::ControlTemplate& entry : dialog_.controls) {
        const Control* control = find(entry.id);
        if (control && (entry.style & res::tabStop) && control->enabled && control->visible) {
            focus_ = entry.id;
            return;
        }
    }
}

void HeadlessWindow::setTimer(int id, int periodMs)
{
    if (!exists_)
        return;
    Timer& timer = timers_[id];  // replacing a timer cancels its old wait
    timer.timer = std::make_unique<boost::asio::steady_timer>(*io_);
    timer.period = std::chrono::milliseconds(periodMs);
    timer.generation = ++timerGeneration_;
    timer.timer->expires_after(timer.period);
    armTimer(id, timer);
}

void HeadlessWindow::killTimer(int id)
{
    timers_.erase(id);
}

void HeadlessWindow::armTimer(int id, Timer& timer)
{
    unsigned generation = timer.generation;
    timer.timer->async_wait([this, id, generation](const boost::system::error_code& error) {
        if (!error)
            onTimerExpired(id, generation);
    });
}

void HeadlessWindow::onTimerExpired(int id, unsigned generation)
{
    auto it = timers_.find(id);
    if (!exists_ || ended_ || it == timers_.end() || it->second.generation != generation)
        return;
    // Re-arm before the handler runs, which may kill or restart the timer.
    // A late loop skips the ticks it missed instead of delivering a burst.
    Timer& timer = it->second;
    auto next = timer.timer->expiry() + timer.period;
    auto now = std::chrono::steady_clock::now();
    if (next <= now)
        next = now + timer.period;
    timer.timer->expires_at(next);
    armTimer(id, timer);
    events_.onTimer(id);
}

void HeadlessWindow::fireTimer(int id)
{
    if (exists_ && !ended_ && timers_.count(id))
        events_.onTimer(id);
}

std::optional<int> HeadlessWindow::timerPeriod(int id) const
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return std::nullopt;
    return static_cast<int>(it->second.period.count());
}

std::pair<int, int> HeadlessWindow::range(int id) const
{
    const Control* control = find(id);
    if (!control || control->entry->kind != ControlKind::upDown)
        return {0, 0};
    return {control->low, control->high};
}

bool HeadlessWindow::click(int id)
{
    if (ended_)
        return false;
    Control* control = find(id);
    if (!control || !control->enabled || !control->visible)
        return false;
    const res::ControlTemplate& entry = *control->entry;
    bool autoCheck = entry.style & res::autoCheck;
    switch (entry.kind) {
    case ControlKind::pushButton:
        break;
    case ControlKind::checkBox:
        if (autoCheck)
            control->checked = !control->checked;
        break;
    case ControlKind::radioButton:
        if (autoCheck) {
            // The group runs from the radio button with the group style up
            // to the next control with it, or the first control that is not
            // a radio button.
            const auto& all = dialog_.controls;
            std::size_t at = static_cast<std::size_t>(control->entry - all.data());
            std::size_t first = at;
            while (first > 0 && !(all[first].style & res::group) &&
                   all[first - 1].kind == ControlKind::radioButton)
                --first;
            for (std::size_t i = first; i < all.size() && all[i].kind == ControlKind::radioButton; ++i) {
                if (i > first && (all[i].style & res::group))
                    break;
                find(all[i].id)->checked = (i == at);
            }
        }
        break;
    default:
        return false;
    }
    focus_ = id;
    events_.onCommand(id);
    return true;
}

bool HeadlessWindow::type(int id, const std::string& text)
{
    Control* control = findUsable(id, ControlKind::edit);
    if (!control)
        control = findUsable(id, ControlKind::comboBox);
    if (!control || ended_)
        return false;
    focus_ = id;
    control->text = text;
    return true;
}

bool HeadlessWindow::select(int id, int index)
{
    Control* control = findUsable(id, ControlKind::listBox);
    if (!control)
        control = findUsable(id, ControlKind::comboBox);
    if (!control || ended_ || index < 0 || index >= static_cast<int>(control->items.size()))
        return false;
    focus_ = id;
    setCurrentSelection(id, index);
    return true;
}

bool HeadlessWindow::spin(int id, int steps)
{
    Control* control = findUsable(id, ControlKind::upDown);
    Control* buddy = control ? find(control->buddy) : nullptr;
    if (!buddy || ended_)
        return false;
    int low = std::min(control->low, control->high);
    int high = std::max(control->low, control->high);
    int position = std::clamp(std::atoi(buddy->text.c_str()), low, high);
    position = std::clamp(position + steps, low, high);
    buddy->text = std::to_string(position);
    return true;
}

void HeadlessWindow::pressKey(int key)
{
    if (!exists_ || ended_)
        return;
    int translated = events_.preTranslateKeyDown(key);
    if (translated == kKeyEscape) {
        events_.onCancel();
    } else if (translated == kKeyReturn) {
        // Enter clicks the focused push button, otherwise it confirms.
        const Control* focused = find(focus_);
        if (focused && focused->entry->kind == ControlKind::pushButton && focused->enabled)
            events_.onCommand(focus_);
        else
            events_.onOk();
    }
}

void HeadlessWindow::close()
{
    if (exists_ && !ended_)
        events_.onCancel();
}

bool HeadlessWindow::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (io_ && !condition() && !ended_) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        io_->run_one_for(std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                       std::chrono::milliseconds(50)));
    }
    return condition();
}

std::size_t HeadlessWindow::poll()
{
    return io_ ? io_->poll() : 0;
}

}  // namespace ui
