/*
 * Answers message boxes and the open-file dialog through its Responder and creates HeadlessWindows
 * that all share one Driver.
 */
#include "ui/headless/headless_backend.hpp"

namespace ui {

HeadlessBackend::HeadlessBackend(std::string appName)
    : appName_(std::move(appName)), driver_(std::make_shared<HeadlessWindow::Driver>())
{
}

int HeadlessBackend::messageBox(const std::string& text, MessageBoxKind kind)
{
    return responder_.messageBox(appName_, text, kind);
}

std::optional<std::string> HeadlessBackend::openFile(const std::string& initialName)
{
    return responder_.openFile(initialName);
}

std::unique_ptr<Window> HeadlessBackend::createWindow(const res::DialogTemplate& dialog,
                                                      WindowEvents& events)
{
    auto window = std::make_unique<HeadlessWindow>(dialog, events, driver_);
    // Only a raw pointer is kept, since the caller's unique_ptr owns the window.
    lastWindow_ = window.get();
    return window;
}

// Assigns through the shared pointer, so windows created earlier hold the new driver too.
void HeadlessBackend::setDriver(HeadlessWindow::Driver driver)
{
    *driver_ = std::move(driver);
}

}  // namespace ui
