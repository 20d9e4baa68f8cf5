#include "ui/wx/wx_controls.hpp"

#include "platform/wx_text.hpp"
#include "res/resource.hpp"
#include "ui/wx/up_down.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace ui {

using platform::toWx;

using res::ControlKind;

namespace {

// Where and what one template entry makes.
struct Spot {
    wxDialog& dialog;
    const res::ControlTemplate& entry;
    int id;           // wxID_ANY for a decoration
    wxString caption;
    wxPoint position;
    wxSize size;

    bool has(unsigned style) const { return entry.style & style; }
};

// wxWidgets cannot centre a box's caption: an opaque label on the box's top
// edge stands in for it.
void addCentredCaption(const Spot& at)
{
    auto* label = new wxStaticText(&at.dialog, wxID_ANY, at.caption);
    wxSize extent = label->GetBestSize();
    extent.x += at.dialog.ConvertDialogToPixels(wxSize(4, 0)).x;
    label->SetWindowStyle(label->GetWindowStyle() | wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    label->SetBackgroundColour(at.dialog.GetBackgroundColour());
    label->SetSize(at.position.x + (at.size.x - extent.x) / 2, at.position.y, extent.x, extent.y);
}

// GTK draws no frame around a label: a sunken panel holds it.
wxWindow* makeSunkenLabel(const Spot& at, long style)
{
    auto* frame = new wxPanel(&at.dialog, wxID_ANY, at.position, at.size, wxBORDER_SUNKEN);
    wxSize inside = frame->GetClientSize();
    return new wxStaticText(frame, at.id, at.caption, wxPoint(2, 1), wxSize(inside.x - 4, inside.y - 2), style);
}

wxWindow* makeGroupBox(const Spot& at)
{
    if (!at.has(res::alignCenter))
        return new wxStaticBox(&at.dialog, at.id, at.caption, at.position, at.size);
    auto* box = new wxStaticBox(&at.dialog, at.id, wxEmptyString, at.position, at.size);
    addCentredCaption(at);
    return box;
}

wxWindow* makeLabel(const Spot& at)
{
    long style = wxST_NO_AUTORESIZE;
    if (at.has(res::alignRight))
        style |= wxALIGN_RIGHT;
    else if (at.has(res::alignCenter))
        style |= wxALIGN_CENTRE_HORIZONTAL;
    if (at.has(res::sunken))
        return makeSunkenLabel(at, style);
    return new wxStaticText(&at.dialog, at.id, at.caption, at.position, at.size, style);
}

wxWindow* makeEdit(const Spot& at)
{
    long style = at.has(res::password) ? wxTE_PASSWORD : 0;
    return new wxTextCtrl(&at.dialog, at.id, at.caption, at.position, at.size, style);
}

// The right edge of the group box that holds the template rectangle of `at`
// (the template makes a box before what it holds); 0 when none does.
int enclosingBoxRight(const Spot& at)
{
    const wxRect area(at.position, at.size);
    for (wxWindow* child : at.dialog.GetChildren()) {
        if (dynamic_cast<wxStaticBox*>(child) && child->GetRect().Contains(area))
            return child->GetRect().GetRight();
    }
    return 0;
}

// GTK complains (warnings, then a critical) when a check box or radio button
// is smaller than its indicator and caption need: it gets at least the
// toolkit's size, centred on the template's row. Grown to the right it could
// cover its group box's frame; it then keeps the template's right edge and
// grows to the left instead, into the room the template leaves beside it.
wxWindow* growToGtkMinimum(wxWindow* control, const Spot& at)
{
    const wxSize need = control->GetBestSize();
    const int width = std::max(at.size.x, need.x);
    const int height = std::max(at.size.y, need.y);
    int x = at.position.x;
    const int boxRight = enclosingBoxRight(at);
    const int frameMargin = at.dialog.ConvertDialogToPixels(wxSize(4, 0)).x;
    if (boxRight > 0 && x + width > boxRight - frameMargin)
        x = at.position.x + at.size.x - width;
    control->SetSize(x, at.position.y - (height - at.size.y) / 2, width, height);
    return control;
}

wxWindow* makeRadioButton(const Spot& at)
{
    long style = at.has(res::group) ? wxRB_GROUP : 0;
    return growToGtkMinimum(new wxRadioButton(&at.dialog, at.id, at.caption, at.position, at.size, style), at);
}

wxWindow* makeCheckBox(const Spot& at)
{
    return growToGtkMinimum(new wxCheckBox(&at.dialog, at.id, at.caption, at.position, at.size), at);
}

wxWindow* makePushButton(const Spot& at)
{
    // Without exact fit the theme's padding hides a short caption on a
    // narrow button ("?").
    return new wxButton(&at.dialog, at.id, at.caption, at.position, at.size, wxBU_EXACTFIT);
}

// Aligned right of its buddy, the arrows take the buddy's right end, as the
// Windows control does.
wxWindow* makeUpDown(const Spot& at, wxWindow* buddy)
{
    if (!buddy)
        return new UpDownArrows(&at.dialog, at.id, at.position, at.size);
    wxRect area = buddy->GetRect();
    int arrows = std::min(at.size.x, area.width / 2);
    buddy->SetSize(area.x, area.y, area.width - arrows, area.height);
    return new UpDownArrows(&at.dialog, at.id, wxPoint(area.x + area.width - arrows, area.y),
                            wxSize(arrows, area.height));
}

wxWindow* makeListBox(const Spot& at)
{
    long style = wxLB_SINGLE | (at.has(res::sorted) ? wxLB_SORT : 0);
    return new wxListBox(&at.dialog, at.id, at.position, at.size, 0, nullptr, style);
}

wxWindow* makeComboBox(const Spot& at)
{
    // The template's height includes the dropped-down list; the closed box
    // keeps the toolkit's own height.
    long style = at.has(res::dropDown) ? wxCB_DROPDOWN : wxCB_READONLY;
    if (at.has(res::sorted))
        style |= wxCB_SORT;
    return new wxComboBox(&at.dialog, at.id, wxEmptyString, at.position, wxSize(at.size.x, -1), 0, nullptr,
                          style);
}

wxWindow* make(const Spot& at, wxWindow* buddy)
{
    switch (at.entry.kind) {
    case ControlKind::groupBox:
        return makeGroupBox(at);
    case ControlKind::label:
        return makeLabel(at);
    case ControlKind::edit:
        return makeEdit(at);
    case ControlKind::radioButton:
        return makeRadioButton(at);
    case ControlKind::checkBox:
        return makeCheckBox(at);
    case ControlKind::pushButton:
        return makePushButton(at);
    case ControlKind::upDown:
        return makeUpDown(at, buddy);
    case ControlKind::listBox:
        return makeListBox(at);
    case ControlKind::comboBox:
        return makeComboBox(at);
    }
    return nullptr;
}

bool takesFocus(ControlKind kind)
{
    return kind != ControlKind::groupBox && kind != ControlKind::label && kind != ControlKind::upDown;
}

}  // namespace

wxDialog* makeDialog(const res::DialogTemplate& dialog)
{
    long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    if (dialog.style & res::minimizeBox)
        style |= wxMINIMIZE_BOX;
    if (dialog.style & res::maximizeBox)
        style |= wxMAXIMIZE_BOX;
    if (dialog.style & res::resizable)
        style |= wxRESIZE_BORDER;
    auto* frame = new wxDialog(nullptr, wxID_ANY, toWx(dialog.caption), wxDefaultPosition, wxDefaultSize, style);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(dialog.fontPoints);
    frame->SetFont(font);
    frame->SetClientSize(frame->ConvertDialogToPixels(wxSize(dialog.width, dialog.height)));
    return frame;
}

wxWindow* makeControl(wxDialog& dialog, const res::ControlTemplate& entry, wxWindow* buddy)
{
    const res::DialogRect& rect = entry.rect;
    Spot at{dialog,
            entry,
            entry.id == IDC_STATIC ? wxID_ANY : entry.id,
            toWx(entry.caption),
            dialog.ConvertDialogToPixels(wxPoint(rect.left, rect.top)),
            dialog.ConvertDialogToPixels(wxSize(rect.width, rect.height))};
    wxWindow* control = make(at, buddy);
    if (takesFocus(entry.kind) && !at.has(res::tabStop))
        control->DisableFocusFromKeyboard();
    return control;
}

}  // namespace ui
