// The real window: a wxDialog whose controls are made from the template, with
// rectangles converted from dialog units with wxWidgets' own conversion after
// an 8-point font is set, so the window keeps the template's proportions.
// Timers are wxTimers; posted messages travel as wxThreadEvents queued with
// wxQueueEvent, which is safe from any thread.
#pragma once

#include "res/dialog_template.hpp"
#include "ui/window.hpp"
#include "ui/wx/wx_control_values.hpp"

#include <map>
#include <memory>
#include <string>

class wxCloseEvent;
class wxCommandEvent;
class wxDialog;
class wxKeyEvent;
class wxThreadEvent;
class wxTimer;
class wxTimerEvent;
class wxWindow;

namespace ui {

class WxWindow : public Window {
public:
    WxWindow(const res::DialogTemplate& dialog, WindowEvents& events);
    ~WxWindow() override;

    int runModal() override;
    void endDialog(int result) override;
    bool exists() const override { return dialog_ != nullptr; }
    bool controlExists(int id) const override;
    WindowHandle handle() const override { return link_.handle(); }

    void setIcon(int resourceId) override;

    std::string text(int id) const override { return textOf(find(id)); }
    void setText(int id, const std::string& text) override { setTextOf(find(id), text); }
    bool isChecked(int id) const override { return checkedOf(find(id)); }
    void setChecked(int id, bool checked) override { setCheckedOf(find(id), checked); }

    int addString(int id, const std::string& text) override { return appendItem(find(id), text); }
    void resetContent(int id) override { clearItems(find(id)); }
    int count(int id) const override { return itemCount(find(id)); }
    std::string itemText(int id, int index) const override { return itemTextOf(find(id), index); }
    int currentSelection(int id) const override { return selectionOf(find(id)); }
    void setCurrentSelection(int id, int index) override { selectItem(find(id), index); }

    void setRange(int id, int low, int high) override;

    void setFocus(int id) override;
    void setTimer(int id, int periodMs) override;

    // The dialog while it exists, for message boxes to sit on.
    wxDialog* dialog() const { return dialog_; }

private:
    void create();
    void createControl(const res::ControlTemplate& entry);
    void destroy();
    wxWindow* find(int id) const;
    // Id of the control that has the focus, 0 for none.
    int focusedControl() const;

    void onButton(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);
    void onTimerEvent(wxTimerEvent& event);
    void onPosted(wxThreadEvent& event);
    void onSpin(int id, int step);
    bool stepBuddy(int key);

    const res::DialogTemplate& template_;
    WindowEvents& events_;
    wxDialog* dialog_ = nullptr;  // owned; exists only during runModal
    std::map<int, wxWindow*> controls_;  // children of dialog_, by template id
    std::map<int, int> buddies_;  // up-down control id to its buddy's id
    std::map<int, std::unique_ptr<wxTimer>> timers_;
    WindowLink link_;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace ui
