// The in-memory toolkit: windows are HeadlessWindows, message boxes and the
// open-file dialog are answered by a Responder. For tests and the console
// front end; everything but posting to a window runs on one thread.
#pragma once

#include "ui/backend.hpp"
#include "ui/headless/headless_window.hpp"
#include "ui/headless/responder.hpp"

#include <memory>
#include <string>

namespace ui {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(std::string appName = "Veltrop");

    std::string appName() const override { return appName_; }
    int messageBox(const std::string& text, MessageBoxKind kind) override;
    std::optional<std::string> openFile(const std::string& initialName) override;
    std::unique_ptr<Window> createWindow(const res::DialogTemplate& dialog,
                                         WindowEvents& events) override;

    // What acts as the user in every window of this backend whose runModal
    // starts from now on (see HeadlessWindow).
    void setDriver(HeadlessWindow::Driver driver);
    Responder& responder() { return responder_; }
    // The window created last, or null; it lives as long as its dialog.
    HeadlessWindow* lastWindow() { return lastWindow_; }

private:
    std::string appName_;
    Responder responder_;
    std::shared_ptr<HeadlessWindow::Driver> driver_;
    HeadlessWindow* lastWindow_ = nullptr;
};

}  // namespace ui
