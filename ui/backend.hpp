// A toolkit behind the dialog layer: makes windows from templates and shows
// the application's message boxes and the open-file dialog.
#pragma once

#include "res/dialog_template.hpp"
#include "ui/window.hpp"

#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class MessageBoxKind {
    ok,     // OK button, exclamation icon
    yesNo,  // Yes and No buttons, question icon
};

class Backend {
public:
    virtual ~Backend() = default;

    // The application name: the caption of every message box.
    virtual std::string appName() const = 0;
    // Shows a modal message box with the application name as caption, over
    // the running dialog if there is one. Returns kIdOk, kIdYes or kIdNo.
    virtual int messageBox(const std::string& text, MessageBoxKind kind) = 0;
    // The open-file dialog. `initialName` is its initial file name, a folder
    // when it ends with a separator. Returns the chosen full path, or nothing
    // when the user did not confirm.
    virtual std::optional<std::string> openFile(const std::string& initialName) = 0;
    // A window for this template that reports to `events`; it does not exist
    // on screen until its runModal.
    virtual std::unique_ptr<Window> createWindow(const res::DialogTemplate& dialog,
                                                 WindowEvents& events) = 0;
};

}  // namespace ui
