// The dialog layer's window: a modal dialog built from a dialog template,
// whose controls are addressed by their template ids. A backend (wxWidgets, or
// in-memory for tests) implements Window; a dialog class receives the window's
// events through WindowEvents.
//
// The window object outlives the on-screen window: it exists (exists() is
// true) only while runModal runs. Outside that, control operations do nothing
// and reads give empty values, so code that runs while the dialog is being
// torn down stays harmless.
#pragma once

#include "ui/window_handle.hpp"

#include <string>

namespace ui {

// Command ids of the dialog's own buttons and message box answers.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Posted messages: the first number free for the program's own messages, and
// the close request (handled by the window as the system close command).
constexpr unsigned kUserMessage = 0x0400;
constexpr unsigned kCloseMessage = 0x0010;

// Key codes seen by WindowEvents::preTranslateKeyDown; other keys arrive with
// the toolkit's own codes.
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyEscape = 0x1B;

class WindowEvents {
public:
    virtual ~WindowEvents() = default;

    // Called once the controls exist, before the window is shown. Returning
    // true lets the window put the focus on its first tab stop.
    virtual bool onInitDialog() = 0;
    // Enter, or a button with id kIdOk.
    virtual void onOk() = 0;
    // Escape, the close box, a posted kCloseMessage, or a button with id
    // kIdCancel.
    virtual void onCancel() = 0;
    // A button, check box or radio button with this id was clicked.
    virtual void onCommand(int id) = 0;
    // Timer `id` elapsed.
    virtual void onTimer(int id) = 0;
    // A posted message other than kCloseMessage arrived.
    virtual void onMessage(unsigned message) = 0;
    // Sees every key-down first and returns the key to go on with: 0 swallows
    // it; kKeyEscape then cancels and kKeyReturn confirms (or clicks the
    // focused push button) as dialogs do.
    virtual int preTranslateKeyDown(int key) = 0;
};

class Window {
public:
    virtual ~Window() = default;

    // Creates the window and its controls, calls onInitDialog, shows the
    // window and dispatches its events until endDialog; then destroys the
    // window and returns the value given to endDialog.
    virtual int runModal() = 0;
    // Ends the modal loop once the current event has been handled.
    virtual void endDialog(int result) = 0;
    virtual bool exists() const = 0;
    // Whether the control exists (the window exists and has that control).
    virtual bool controlExists(int id) const = 0;
    // A handle for other threads; denotes nothing while the window does not
    // exist. Safe to call from any thread at any time.
    virtual WindowHandle handle() const = 0;

    // Sets the window's big and small icon from an icon resource.
    virtual void setIcon(int resourceId) = 0;

    // Text of a label, edit field, button, or a combo box's edit field.
    virtual std::string text(int id) const = 0;
    virtual void setText(int id, const std::string& text) = 0;
    // Check boxes and radio buttons. Checking a radio button does not
    // uncheck the others of its group: use Dialog::checkRadio for that.
    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;

    // List and combo boxes. addString returns the new item's index (its
    // sorted place in a sorted box, the end otherwise), -1 when there is no
    // such box. Selections are item indexes, -1 for none.
    virtual int addString(int id, const std::string& text) = 0;
    virtual void resetContent(int id) = 0;
    virtual int count(int id) const = 0;
    virtual std::string itemText(int id, int index) const = 0;
    virtual int currentSelection(int id) const = 0;
    // An index out of range clears the selection. For a combo box the edit
    // field takes the item's text.
    virtual void setCurrentSelection(int id, int index) = 0;

    // Range of an up-down control.
    virtual void setRange(int id, int low, int high) = 0;

    virtual void setFocus(int id) = 0;

    // Starts (or restarts) a periodic timer; ticks that fall due while an
    // event is being handled are merged, not queued. Timers end with the window.
    virtual void setTimer(int id, int periodMs) = 0;
};

}  // namespace ui
