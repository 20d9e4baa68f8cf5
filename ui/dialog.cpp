/*
 * Turns a template id into a backend window and sends the shared operations to the Backend it was
 * given. The window it owns drives the dialog by calling the WindowEvents hooks this class
 * implements.
 */
#include "ui/dialog.hpp"

#include <stdexcept>

namespace ui {

namespace {

const res::DialogTemplate& templateOf(int templateId)
{
    const res::DialogTemplate* dialog = res::findDialogTemplate(templateId);
    // Throwing here, before createWindow runs, means no window is made for an unknown id.
    if (!dialog)
        throw std::invalid_argument("no dialog template " + std::to_string(templateId));
    return *dialog;
}

}  // namespace

Dialog::Dialog(Backend& backend, int templateId)
    : backend_(backend), window_(backend.createWindow(templateOf(templateId), *this))
{
}

Dialog::~Dialog() = default;

int Dialog::doModal()
{
    return window_->runModal();
}

void Dialog::checkRadio(int first, int last, int id)
{
    // An id outside first..last leaves every button of the group unchecked.
    for (int button = first; button <= last; ++button)
        window_->setChecked(button, button == id);
}

int Dialog::checkedRadio(int first, int last) const
{
    for (int button = first; button <= last; ++button)
        if (window_->isChecked(button))
            return button;
    return 0;
}

void Dialog::messageBox(const std::string& text)
{
    backend_.messageBox(text, MessageBoxKind::ok);
}

bool Dialog::askYesNo(const std::string& text)
{
    // Any answer other than kIdYes counts as No.
    return backend_.messageBox(text, MessageBoxKind::yesNo) == kIdYes;
}

std::optional<std::string> Dialog::openFile(const std::string& initialName)
{
    return backend_.openFile(initialName);
}

void Dialog::onCommand(int id)
{
    if (id == kIdOk)
        onOk();
    else if (id == kIdCancel)
        onCancel();
}

}  // namespace ui
