// Makes the wxWidgets dialog of a template and the control for each of its
// entries: one maker per kind of control, each turning the template's styles
// into the toolkit's and its rectangle from dialog units into pixels of the
// dialog's font.
#pragma once

#include "res/dialog_template.hpp"

class wxDialog;
class wxWindow;

namespace ui {

// Creates the dialog frame, sized to the template, without its controls. Its
// font is the template's point size on the system's dialog face (the
// template's face is a Windows alias), so dialog units follow that font.
wxDialog* makeDialog(const res::DialogTemplate& dialog);

// Creates the control for `entry` as a child of `dialog` and returns the
// window that the entry's id addresses (for a sunken label, the text inside
// its frame). An up-down control with a `buddy` takes the buddy's right end.
wxWindow* makeControl(wxDialog& dialog, const res::ControlTemplate& entry, wxWindow* buddy);

}  // namespace ui
