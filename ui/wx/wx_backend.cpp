/*
 * Carries the dialog layer's message boxes, file choice and window creation over to wxWidgets,
 * mapping each toolkit result back to the layer's own ids and strings.
 */
#include "ui/wx/wx_backend.hpp"

#include "platform/wx_text.hpp"
#include "ui/wx/wx_window.hpp"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace ui {

using platform::fromWx;
using platform::toWx;

std::string WxBackend::appName() const
{
    // With no wxApp yet, a fixed name stands in for the application's name.
    return wxTheApp ? fromWx(wxTheApp->GetAppName()) : std::string("Veltrop");
}

int WxBackend::messageBox(const std::string& text, MessageBoxKind kind)
{
    // A yes/no box asks a question; every other kind gets a single OK button with a warning icon.
    long style = kind == MessageBoxKind::yesNo ? (wxYES_NO | wxICON_QUESTION) : (wxOK | wxICON_EXCLAMATION);
    // Without a parent wxWidgets puts the box over the active window.
    wxMessageDialog box(nullptr, toWx(text), toWx(appName()), style);
    // Yes and No map to their own ids; OK and any other ending of the box report kIdOk.
    switch (box.ShowModal()) {
    case wxID_YES:
        return kIdYes;
    case wxID_NO:
        return kIdNo;
    default:
        return kIdOk;
    }
}

std::optional<std::string> WxBackend::openFile(const std::string& initialName)
{
    // The initial name is a folder with its trailing separator, or a path.
    std::string::size_type cut = initialName.find_last_of('/');
    // Example: "dir/sub/notes.txt" splits at the last '/' into folder "dir/sub/" and file
    // "notes.txt"; "notes.txt" gives an empty folder, and "dir/sub/" an empty file name.
    std::string folder = cut == std::string::npos ? std::string() : initialName.substr(0, cut + 1);
    std::string file = cut == std::string::npos ? initialName : initialName.substr(cut + 1);
    wxFileDialog dialog(nullptr, wxFileSelectorPromptStr, toWx(folder), toWx(file),
                        wxFileSelectorDefaultWildcardStr, wxFD_OPEN);
    // Cancel returns no path, so callers can tell it apart from a chosen file.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return fromWx(dialog.GetPath());
}

std::unique_ptr<Window> WxBackend::createWindow(const res::DialogTemplate& dialog, WindowEvents& events)
{
    return std::make_unique<WxWindow>(dialog, events);
}

}  // namespace ui
