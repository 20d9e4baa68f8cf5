// Base class of a dialog class: owns the window made from its template,
// receives the window's events as virtual hooks with the usual dialog
// defaults, and adds the operations dialogs share (radio groups, message
// boxes, the open-file dialog).
//
// A dialog class overrides the hooks it needs:
//   class MyDlg : public ui::Dialog {
//       bool onInitDialog() override;   // fill controls, start timers
//       void onCommand(int id) override; // button clicks by id
//       void onTimer(int id) override;
//       void onMessage(unsigned message) override;  // posted wake-ups
//   };
#pragma once

#include "ui/backend.hpp"
#include "ui/window.hpp"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Dialog : public WindowEvents {
public:
    // Throws std::invalid_argument when no template has that resource id.
    Dialog(Backend& backend, int templateId);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally; returns the result given to endDialog.
    int doModal();
    void endDialog(int result) { window_->endDialog(result); }

    Window& window() { return *window_; }
    const Window& window() const { return *window_; }
    Backend& backend() { return backend_; }

    // Radio buttons with ids first..last form a group: checks `id` and
    // unchecks the others.
    void checkRadio(int first, int last, int id);
    // The checked button of the group first..last, 0 when none is checked.
    int checkedRadio(int first, int last) const;

    // Application message box with an OK button and the exclamation icon.
    void messageBox(const std::string& text);
    // Yes/No question with the question icon; true for Yes.
    bool askYesNo(const std::string& text);
    std::optional<std::string> openFile(const std::string& initialName);

protected:
    // Defaults: focus on the first tab stop; OK and Cancel end the dialog with
    // kIdOk and kIdCancel; buttons kIdOk and kIdCancel run onOk and onCancel;
    // other events are ignored; keys pass unchanged.
    bool onInitDialog() override { return true; }
    void onOk() override { endDialog(kIdOk); }
    void onCancel() override { endDialog(kIdCancel); }
    void onCommand(int id) override;
    void onTimer(int) override {}
    void onMessage(unsigned) override {}
    int preTranslateKeyDown(int key) override { return key; }

private:
    Backend& backend_;
    std::unique_ptr<Window> window_;
};

}  // namespace ui
