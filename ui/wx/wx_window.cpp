#include "ui/wx/wx_window.hpp"

#include "res/icon.hpp"
#include "res/resource.hpp"
#include "ui/dialog_rules.hpp"
#include "ui/wx/up_down.hpp"
#include "ui/wx/wx_control_values.hpp"
#include "ui/wx/wx_controls.hpp"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/timer.h>

namespace ui {

using res::ControlKind;

namespace {

// Window ids of our own events; far from the template's control ids.
constexpr int kPostedEventId = 30001;

}  // namespace

WxWindow::WxWindow(const res::DialogTemplate& dialog, WindowEvents& events)
    : template_(dialog), events_(events)
{
}

WxWindow::~WxWindow()
{
    destroy();
}

int WxWindow::runModal()
{
    create();
    if (events_.onInitDialog())
        setFocus(firstTabStop(template_, [this](int id) {
            wxWindow* control = find(id);
            return control && control->IsEnabled() && control->IsShown();
        }));
    // A dialog may end itself while it initialises; then it is never shown.
    if (!ended_)
        dialog_->ShowModal();
    destroy();
    return result_;
}

void WxWindow::endDialog(int result)
{
    if (!dialog_ || ended_)
        return;
    ended_ = true;
    result_ = result;
    if (dialog_->IsModal())
        dialog_->EndModal(result);
}

void WxWindow::create()
{
    destroy();
    ended_ = false;
    result_ = 0;
    dialog_ = makeDialog(template_);
    for (const res::ControlTemplate& entry : template_.controls)
        createControl(entry);

    dialog_->Bind(wxEVT_BUTTON, &WxWindow::onButton, this);
    dialog_->Bind(wxEVT_CHECKBOX, &WxWindow::onButton, this);
    dialog_->Bind(wxEVT_RADIOBUTTON, &WxWindow::onButton, this);
    dialog_->Bind(wxEVT_CHAR_HOOK, &WxWindow::onCharHook, this);
    dialog_->Bind(wxEVT_CLOSE_WINDOW, &WxWindow::onClose, this);
    dialog_->Bind(wxEVT_TIMER, &WxWindow::onTimerEvent, this);
    dialog_->Bind(wxEVT_THREAD, &WxWindow::onPosted, this, kPostedEventId);
    dialog_->Centre();

    wxDialog* target = dialog_;
    link_.open([target](unsigned message) {
        auto* event = new wxThreadEvent(wxEVT_THREAD, kPostedEventId);
        event->SetInt(static_cast<int>(message));
        wxQueueEvent(target, event);
    });
}

void WxWindow::createControl(const res::ControlTemplate& entry)
{
    int buddy = entry.kind == ControlKind::upDown ? autoBuddy(template_, entry) : 0;
    wxWindow* control = makeControl(*dialog_, entry, find(buddy));
    if (entry.id == IDC_STATIC)
        return;
    controls_[entry.id] = control;
    if (auto* arrows = dynamic_cast<UpDownArrows*>(control)) {
        if (find(buddy))
            buddies_[entry.id] = buddy;
        int id = entry.id;
        arrows->onStep([this, id](int step) { onSpin(id, step); });
    }
    for (const std::string& item : entry.items)
        appendItem(control, item);
}

void WxWindow::destroy()
{
    // Other threads stop posting before the dialog and its event queue go.
    link_.close();
    timers_.clear();
    controls_.clear();
    buddies_.clear();
    delete dialog_;
    dialog_ = nullptr;
}

wxWindow* WxWindow::find(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

bool WxWindow::controlExists(int id) const
{
    return find(id) != nullptr;
}

void WxWindow::setIcon(int resourceId)
{
    const char* const* xpm = res::iconXpm(resourceId);
    if (dialog_ && xpm)
        dialog_->SetIcon(wxIcon(xpm));
}

void WxWindow::setRange(int id, int low, int high)
{
    if (auto* arrows = dynamic_cast<UpDownArrows*>(find(id)))
        arrows->SetRange(low, high);
}

void WxWindow::onSpin(int id, int step)
{
    auto* arrows = dynamic_cast<UpDownArrows*>(find(id));
    auto buddy = buddies_.find(id);
    if (arrows && buddy != buddies_.end())
        setText(buddy->second, stepBuddyText(text(buddy->second), arrows->GetMin(), arrows->GetMax(), step));
}

void WxWindow::setFocus(int id)
{
    if (wxWindow* control = find(id))
        control->SetFocus();
}

int WxWindow::focusedControl() const
{
    // The focus may sit on a part of a control (a combo box's entry).
    for (wxWindow* w = wxWindow::FindFocus(); w && w != dialog_; w = w->GetParent())
        for (const auto& [id, control] : controls_)
            if (control == w)
                return id;
    return 0;
}

void WxWindow::setTimer(int id, int periodMs)
{
    if (!dialog_)
        return;
    auto timer = std::make_unique<wxTimer>(dialog_, id);
    timer->Start(periodMs);
    timers_[id] = std::move(timer);
}

void WxWindow::onButton(wxCommandEvent& event)
{
    if (find(event.GetId()))
        events_.onCommand(event.GetId());
}

void WxWindow::onCharHook(wxKeyEvent& event)
{
    int key = event.GetKeyCode();
    if (key == WXK_ESCAPE)
        key = kKeyEscape;
    else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        key = kKeyReturn;
    int rest = dispatchKeyDown(events_, key, [this] {
        int focused = focusedControl();
        return dynamic_cast<wxButton*>(find(focused)) ? focused : 0;
    });
    if (rest && !stepBuddy(rest))
        event.Skip();
}

bool WxWindow::stepBuddy(int key)
{
    // Up and down in a buddy field move its up-down control's position.
    if (key != WXK_UP && key != WXK_DOWN)
        return false;
    int focused = focusedControl();
    for (const auto& [arrows, buddy] : buddies_) {
        const res::ControlTemplate* entry = template_.control(arrows);
        if (buddy == focused && entry && (entry->style & res::arrowKeys)) {
            onSpin(arrows, key == WXK_UP ? 1 : -1);
            return true;
        }
    }
    return false;
}

void WxWindow::onClose(wxCloseEvent& event)
{
    // The close box is the dialog's Cancel; the dialog decides whether it ends.
    if (event.CanVeto())
        event.Veto();
    events_.onCancel();
    if (!event.CanVeto() && !ended_)
        endDialog(kIdCancel);
}

void WxWindow::onTimerEvent(wxTimerEvent& event)
{
    if (timers_.count(event.GetId()))
        events_.onTimer(event.GetId());
}

void WxWindow::onPosted(wxThreadEvent& event)
{
    if (!ended_)
        dispatchMessage(events_, static_cast<unsigned>(event.GetInt()));
}

}  // namespace ui
