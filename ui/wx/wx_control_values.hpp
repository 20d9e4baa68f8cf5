// What the dialog layer reads and writes on a wxWidgets control, whatever
// its class: its text, its check mark, its list of items. Each call takes the
// control (null for none) and does nothing, or reads as empty, when the
// control has no such value.
#pragma once

#include <string>

class wxWindow;

namespace ui {

// The value of an edit field or combo box, else the label.
std::string textOf(wxWindow* control);
void setTextOf(wxWindow* control, const std::string& text);
// Check boxes and radio buttons.
bool checkedOf(wxWindow* control);
void setCheckedOf(wxWindow* control, bool checked);

// List and combo boxes; indexes and results as Window's list operations.
int appendItem(wxWindow* control, const std::string& text);
void clearItems(wxWindow* control);
int itemCount(wxWindow* control);
std::string itemTextOf(wxWindow* control, int index);
int selectionOf(wxWindow* control);
void selectItem(wxWindow* control, int index);

}  // namespace ui
