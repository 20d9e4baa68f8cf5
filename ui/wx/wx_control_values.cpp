/*
 * Reads and writes a control's text, check mark and item list by testing which wxWidgets class it
 * is with dynamic_cast, in a fixed order for each operation. The list calls all go through
 * wxItemContainer, the interface that list and combo boxes share, so one code path serves both.
 * Any other class, or a null control, yields the empty result: an empty string, false, 0 or -1, or
 * no change.
 */
#include "ui/wx/wx_control_values.hpp"

#include "platform/wx_text.hpp"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace ui {

using platform::fromWx;
using platform::toWx;

namespace {

// Only list and combo boxes carry items; a null control fails both casts and gives null, which
// each caller below treats as having no items.
wxItemContainer* itemsOf(wxWindow* control)
{
    if (auto* list = dynamic_cast<wxListBox*>(control))
        return list;
    if (auto* combo = dynamic_cast<wxComboBox*>(control))
        return combo;
    return nullptr;
}

// Status texts are shown as they are. The counters are set at every tick:
// an unchanged label is left alone rather than laid out and drawn again.
void setLabelText(wxStaticText* label, const wxString& text)
{
    if (label->GetLabelText() != text)
        label->SetLabelText(text);
}

}  // namespace

std::string textOf(wxWindow* control)
{
    if (!control)
        return std::string();
    // The casts run before the GetLabel fallback so that edit fields and combo boxes report their
    // value, and labels report their shown text.
    if (auto* entry = dynamic_cast<wxTextCtrl*>(control))
        return fromWx(entry->GetValue());
    if (auto* combo = dynamic_cast<wxComboBox*>(control))
        return fromWx(combo->GetValue());
    if (auto* label = dynamic_cast<wxStaticText*>(control))
        return fromWx(label->GetLabelText());
    return fromWx(control->GetLabel());
}

void setTextOf(wxWindow* control, const std::string& text)
{
    if (!control)
        return;
    // ChangeValue, unlike SetValue, sends no text-change event, so a value set from code does not
    // look like user input.
    if (auto* entry = dynamic_cast<wxTextCtrl*>(control))
        entry->ChangeValue(toWx(text));
    else if (auto* combo = dynamic_cast<wxComboBox*>(control))
        combo->ChangeValue(toWx(text));
    else if (auto* label = dynamic_cast<wxStaticText*>(control))
        setLabelText(label, toWx(text));
    else
        control->SetLabel(toWx(text));
}

bool checkedOf(wxWindow* control)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        return box->GetValue();
    if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        return radio->GetValue();
    return false;
}

void setCheckedOf(wxWindow* control, bool checked)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        box->SetValue(checked);
    else if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        radio->SetValue(checked);
}

int appendItem(wxWindow* control, const std::string& text)
{
    wxItemContainer* items = itemsOf(control);
    // Append returns the new item's index, which in a sorted list need not be the last one; -1
    // marks a control without items.
    return items ? items->Append(toWx(text)) : -1;
}

void clearItems(wxWindow* control)
{
    if (wxItemContainer* items = itemsOf(control))
        items->Clear();
}

int itemCount(wxWindow* control)
{
    wxItemContainer* items = itemsOf(control);
    return items ? static_cast<int>(items->GetCount()) : 0;
}

std::string itemTextOf(wxWindow* control, int index)
{
    wxItemContainer* items = itemsOf(control);
    // An out-of-range index reads as empty instead of reaching the toolkit.
    if (!items || index < 0 || index >= static_cast<int>(items->GetCount()))
        return std::string();
    return fromWx(items->GetString(static_cast<unsigned>(index)));
}

int selectionOf(wxWindow* control)
{
    wxItemContainer* items = itemsOf(control);
    return items ? items->GetSelection() : -1;
}

void selectItem(wxWindow* control, int index)
{
    wxItemContainer* items = itemsOf(control);
    if (!items)
        return;
    // Any index outside 0..count-1 becomes wxNOT_FOUND, which clears the selection: index 5 in a
    // 3-item list leaves nothing selected.
    if (index < 0 || index >= static_cast<int>(items->GetCount()))
        index = wxNOT_FOUND;
    items->SetSelection(index);
}

}  // namespace ui
