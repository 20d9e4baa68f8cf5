/*
 * Shows one dialog template as a modal wxWidgets dialog, passes its clicks, keys, timers and
 * posted messages to a WindowEvents object, and answers that object's queries by control id.
 * runModal drives the life cycle. create builds the dialog, its controls and the maps controls_
 * and buddies_, then onInitDialog runs. The dialog then shows modally until endDialog. Finally
 * destroy drops the posting link, the timers and the maps, and then deletes the dialog. Each
 * per-id call looks the id up in controls_ and does nothing, or returns an empty value, when the
 * id is unknown or the control is of another class.
 */
#include "ui/wx/wx_window.hpp"

#include "res/icon.hpp"
#include "res/resource.hpp"
#include "platform/wx_text.hpp"
#include "ui/wx/up_down.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdlib>

namespace ui {

using platform::fromWx;
using platform::toWx;

using res::ControlKind;

namespace {

// Window ids of our own events; far from the template's control ids.
constexpr int kPostedEventId = 30001;

wxItemContainer* itemsOf(wxWindow* control)
{
    if (auto* list = dynamic_cast<wxListBox*>(control))
        return list;
    if (auto* combo = dynamic_cast<wxComboBox*>(control))
        return combo;
    return nullptr;
}

}  // namespace

// Only keeps the template and the events object; no toolkit window exists until create, so per-id
// calls before runModal find nothing.
WxWindow::WxWindow(const res::DialogTemplate& dialog, WindowEvents& events)
    : template_(dialog), events_(events)
{
}

WxWindow::~WxWindow()
{
    destroy();
}

int WxWindow::runModal()
{
    create();
    // A true result from onInitDialog asks for the default focus; false leaves the focus as it is.
    if (events_.onInitDialog())
        focusFirstTabStop();
    // A dialog may end itself while it initialises; then it is never shown.
    if (!ended_)
        dialog_->ShowModal();
    // The dialog is deleted before returning, so result_, set by endDialog, is what outlives the
    // run.
    destroy();
    return result_;
}

void WxWindow::endDialog(int result)
{
    // Only the first call counts: a later result cannot overwrite one already recorded, and
    // without a dialog there is nothing to end.
    if (!dialog_ || ended_)
        return;
    ended_ = true;
    result_ = result;
    // During onInitDialog the dialog is not modal yet; then ended_ alone keeps runModal from
    // showing it.
    if (dialog_->IsModal())
        dialog_->EndModal(result);
}

void WxWindow::create()
{
    // Starting from a clean state lets runModal run again: the old dialog and every map go first,
    // and ended_ and result_ are reset.
    destroy();
    ended_ = false;
    result_ = 0;
    long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    if (template_.style & res::minimizeBox)
        style |= wxMINIMIZE_BOX;
    if (template_.style & res::maximizeBox)
        style |= wxMAXIMIZE_BOX;
    if (template_.style & res::resizable)
        style |= wxRESIZE_BORDER;
    dialog_ = new wxDialog(nullptr, wxID_ANY, toWx(template_.caption), wxDefaultPosition,
                           wxDefaultSize, style);
    // Dialog units follow the dialog's font: the template's point size on the
    // system's dialog face (the template's face is a Windows alias).
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(template_.fontPoints);
    dialog_->SetFont(font);
    dialog_->SetClientSize(dialog_->ConvertDialogToPixels(wxSize(template_.width, template_.height)));

    // Each entry receives the id of the entry before it, which an auto-buddy up-down control takes
    // as its buddy. The first entry gets IDC_STATIC, which is never a key in controls_, so it has
    // no buddy.
    int previous = IDC_STATIC;
    for (const res::ControlTemplate& entry : template_.controls) {
        createControl(entry, previous);
        previous = entry.id;
    }

    // Child events travel up to the dialog, so one binding per type covers every control; check
    // boxes and radio buttons report as commands just as push buttons do.
    dialog_->Bind(wxEVT_BUTTON, &WxWindow::onButton, this);
    dialog_->Bind(wxEVT_CHECKBOX, &WxWindow::onButton, this);
    dialog_->Bind(wxEVT_RADIOBUTTON, &WxWindow::onButton, this);
    dialog_->Bind(wxEVT_CHAR_HOOK, &WxWindow::onCharHook, this);
    dialog_->Bind(wxEVT_CLOSE_WINDOW, &WxWindow::onClose, this);
    dialog_->Bind(wxEVT_TIMER, &WxWindow::onTimerEvent, this);
    dialog_->Bind(wxEVT_THREAD, &WxWindow::onPosted, this, kPostedEventId);
    dialog_->Centre();

    // The lambda captures the dialog pointer, not this, and queues events with wxQueueEvent;
    // destroy closes the link before that dialog is deleted.
    wxDialog* target = dialog_;
    link_.open([target](unsigned message) {
        auto* event = new wxThreadEvent(wxEVT_THREAD, kPostedEventId);
        // The message travels in the event's int and is cast back to unsigned in onPosted.
        event->SetInt(static_cast<int>(message));
        wxQueueEvent(target, event);
    });
}

void WxWindow::createControl(const res::ControlTemplate& entry, int previousId)
{
    // Template rectangles are in dialog units, converted with the font set in create, so that font
    // must be in place before any control is made.
    wxPoint position = dialog_->ConvertDialogToPixels(wxPoint(entry.rect.left, entry.rect.top));
    wxSize size = dialog_->ConvertDialogToPixels(wxSize(entry.rect.width, entry.rect.height));
    int id = entry.id == IDC_STATIC ? wxID_ANY : entry.id;
    wxString caption = toWx(entry.caption);
    wxWindow* control = nullptr;
    switch (entry.kind) {
    case ControlKind::groupBox:
        if (!(entry.style & res::alignCenter)) {
            control = new wxStaticBox(dialog_, id, caption, position, size);
            break;
        }
        // wxWidgets cannot centre a box's caption: an opaque label, centred
        // on the top edge of a box without caption, stands in for it.
        control = new wxStaticBox(dialog_, id, wxEmptyString, position, size);
        {
            auto* label = new wxStaticText(dialog_, wxID_ANY, caption);
            wxSize extent = label->GetBestSize();
            // Four dialog units of padding keep the box's frame line clear of the caption's ends.
            extent.x += dialog_->ConvertDialogToPixels(wxSize(4, 0)).x;
            label->SetWindowStyle(label->GetWindowStyle() | wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
            label->SetBackgroundColour(dialog_->GetBackgroundColour());
            // Example: a 200-pixel box with an 80-pixel caption puts the opaque label at
            // position.x + 60, over the box's top edge.
            label->SetSize(position.x + (size.x - extent.x) / 2, position.y, extent.x, extent.y);
        }
        break;
    case ControlKind::label: {
        long style = wxST_NO_AUTORESIZE;
        if (entry.style & res::alignRight)
            style |= wxALIGN_RIGHT;
        else if (entry.style & res::alignCenter)
            style |= wxALIGN_CENTRE_HORIZONTAL;
        if (!(entry.style & res::sunken)) {
            control = new wxStaticText(dialog_, id, caption, position, size, style);
            break;
        }
        // GTK draws no frame around a label: a sunken panel holds it.
        auto* frame = new wxPanel(dialog_, wxID_ANY, position, size, wxBORDER_SUNKEN);
        wxSize inside = frame->GetClientSize();
        // The text is inset 2 px at the sides and 1 px at top and bottom; it, not the panel,
        // carries the entry's id, which is why show and isVisible look at its parent.
        control = new wxStaticText(frame, id, caption, wxPoint(2, 1), wxSize(inside.x - 4, inside.y - 2), style);
        break;
    }
    case ControlKind::edit: {
        long style = (entry.style & res::password) ? wxTE_PASSWORD : 0;
        control = new wxTextCtrl(dialog_, id, caption, position, size, style);
        break;
    }
    case ControlKind::radioButton:
        control = new wxRadioButton(dialog_, id, caption, position, size,
                                    (entry.style & res::group) ? wxRB_GROUP : 0);
        break;
    case ControlKind::checkBox:
        control = new wxCheckBox(dialog_, id, caption, position, size);
        break;
    case ControlKind::pushButton:
        // Without exact fit the theme's padding hides a short caption on a
        // narrow button ("?").
        control = new wxButton(dialog_, id, caption, position, size, wxBU_EXACTFIT);
        break;
    case ControlKind::upDown: {
        // An automatic buddy is the control before it; aligned right, the
        // arrows take the buddy's right end, as the Windows control does.
        auto it = controls_.find(previousId);
        // Without autoBuddy, or when the entry before has no stored id, the arrows keep the
        // template rectangle and get no buddy, so onSpin ignores their clicks.
        if ((entry.style & res::autoBuddy) && it != controls_.end()) {
            wxWindow* buddy = it->second;
            wxRect area = buddy->GetRect();
            // The arrows take at most half the buddy: a 100-pixel field with 30-pixel arrows
            // becomes a 70-pixel field with the arrows at area.x + 70, and with 60-pixel arrows
            // the split is 50 and 50.
            int arrows = std::min(size.x, area.width / 2);
            buddy->SetSize(area.x, area.y, area.width - arrows, area.height);
            position = wxPoint(area.x + area.width - arrows, area.y);
            size = wxSize(arrows, area.height);
            buddies_[entry.id] = previousId;
        }
        auto* arrows = new UpDownArrows(dialog_, id, position, size);
        arrows->onStep([this, id](int step) { onSpin(id, step); });
        control = arrows;
        break;
    }
    case ControlKind::listBox:
        control = new wxListBox(dialog_, id, position, size, 0, nullptr,
                                wxLB_SINGLE | ((entry.style & res::sorted) ? wxLB_SORT : 0));
        break;
    case ControlKind::comboBox: {
        // The template's height includes the dropped-down list; the closed
        // box keeps the toolkit's own height.
        long style = (entry.style & res::dropDown) ? wxCB_DROPDOWN : wxCB_READONLY;
        if (entry.style & res::sorted)
            style |= wxCB_SORT;
        // Height -1 lets the toolkit choose the closed box's height.
        control = new wxComboBox(dialog_, id, wxEmptyString, position, wxSize(size.x, -1), 0, nullptr,
                                 style);
        break;
    }
    }
    bool focusable = entry.kind != ControlKind::groupBox && entry.kind != ControlKind::label &&
                     entry.kind != ControlKind::upDown;
    // Without tabStop, a focusable control is skipped by keyboard navigation.
    if (focusable && !(entry.style & res::tabStop))
        control->DisableFocusFromKeyboard();
    // Static entries are created but never stored, so no id-based call reaches them.
    if (entry.id == IDC_STATIC)
        return;
    controls_[entry.id] = control;
    // Items are added only after the control is stored, because addString finds the control by id.
    for (const std::string& item : entry.items)
        addString(entry.id, item);
}

void WxWindow::destroy()
{
    // Other threads stop posting before the dialog and its event queue go.
    link_.close();
    // Destroying the timers stops them before the dialog they notify is deleted.
    timers_.clear();
    controls_.clear();
    buddies_.clear();
    // The dialog deletes its child windows with it; controls_ holds plain pointers to them and is
    // emptied above so none are left dangling.
    delete dialog_;
    dialog_ = nullptr;
}

wxWindow* WxWindow::find(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

bool WxWindow::controlExists(int id) const
{
    return find(id) != nullptr;
}

std::string WxWindow::title() const
{
    return dialog_ ? fromWx(dialog_->GetTitle()) : std::string();
}

void WxWindow::setTitle(const std::string& text)
{
    if (dialog_)
        dialog_->SetTitle(toWx(text));
}

void WxWindow::setIcon(int resourceId)
{
    // An id with no icon data gives null, and the dialog's icon stays unchanged.
    const char* const* xpm = res::iconXpm(resourceId);
    if (dialog_ && xpm)
        dialog_->SetIcon(wxIcon(xpm));
}

std::string WxWindow::text(int id) const
{
    wxWindow* control = find(id);
    if (!control)
        return std::string();
    if (auto* entry = dynamic_cast<wxTextCtrl*>(control))
        return fromWx(entry->GetValue());
    if (auto* combo = dynamic_cast<wxComboBox*>(control))
        return fromWx(combo->GetValue());
    if (auto* label = dynamic_cast<wxStaticText*>(control))
        return fromWx(label->GetLabelText());
    return fromWx(control->GetLabel());
}

void WxWindow::setText(int id, const std::string& text)
{
    wxWindow* control = find(id);
    if (!control)
        return;
    if (auto* entry = dynamic_cast<wxTextCtrl*>(control))
        entry->ChangeValue(toWx(text));
    else if (auto* combo = dynamic_cast<wxComboBox*>(control))
        combo->ChangeValue(toWx(text));
    else if (auto* label = dynamic_cast<wxStaticText*>(control))
        label->SetLabelText(toWx(text));  // status texts are shown as they are
    else
        control->SetLabel(toWx(text));
}

bool WxWindow::isChecked(int id) const
{
    wxWindow* control = find(id);
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        return box->GetValue();
    if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        return radio->GetValue();
    return false;
}

void WxWindow::setChecked(int id, bool checked)
{
    wxWindow* control = find(id);
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        box->SetValue(checked);
    else if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        radio->SetValue(checked);
}

bool WxWindow::isEnabled(int id) const
{
    wxWindow* control = find(id);
    return control && control->IsEnabled();
}

void WxWindow::enable(int id, bool enabled)
{
    if (wxWindow* control = find(id))
        control->Enable(enabled);
}

bool WxWindow::isVisible(int id) const
{
    wxWindow* control = find(id);
    // A sunken label's text sits inside a panel; it counts as visible only while that panel is
    // shown too.
    return control && control->IsShown() &&
           (control->GetParent() == dialog_ || control->GetParent()->IsShown());
}

void WxWindow::show(int id, bool visible)
{
    wxWindow* control = find(id);
    if (!control)
        return;
    // A sunken label shows and hides with its frame.
    if (control->GetParent() != dialog_)
        control = control->GetParent();
    control->Show(visible);
}

int WxWindow::addString(int id, const std::string& text)
{
    wxItemContainer* items = itemsOf(find(id));
    return items ? items->Append(toWx(text)) : -1;
}

void WxWindow::resetContent(int id)
{
    if (wxItemContainer* items = itemsOf(find(id)))
        items->Clear();
}

int WxWindow::count(int id) const
{
    wxItemContainer* items = itemsOf(find(id));
    return items ? static_cast<int>(items->GetCount()) : 0;
}

std::string WxWindow::itemText(int id, int index) const
{
    wxItemContainer* items = itemsOf(find(id));
    if (!items || index < 0 || index >= static_cast<int>(items->GetCount()))
        return std::string();
    return fromWx(items->GetString(static_cast<unsigned>(index)));
}

int WxWindow::currentSelection(int id) const
{
    wxItemContainer* items = itemsOf(find(id));
    return items ? items->GetSelection() : -1;
}

void WxWindow::setCurrentSelection(int id, int index)
{
    wxItemContainer* items = itemsOf(find(id));
    if (!items)
        return;
    if (index < 0 || index >= static_cast<int>(items->GetCount()))
        index = wxNOT_FOUND;
    items->SetSelection(index);
}

void WxWindow::setRange(int id, int low, int high)
{
    if (auto* arrows = dynamic_cast<UpDownArrows*>(find(id)))
        arrows->SetRange(low, high);
}

void WxWindow::onSpin(int id, int step)
{
    // Like an up-down control that sets its buddy's integer: the position
    // comes from the buddy's text, so what was typed there counts.
    auto* arrows = dynamic_cast<UpDownArrows*>(find(id));
    auto buddy = buddies_.find(id);
    if (!arrows || buddy == buddies_.end())
        return;
    int low = arrows->GetMin();
    int high = arrows->GetMax();
    // atoi reads the buddy's leading integer, or 0, and the position is clamped before the step.
    // Example: with range 0..10, buddy text "12" and step +1, 12 clamps to 10, and 11 clamps back
    // to 10.
    int position = std::clamp(std::atoi(text(buddy->second).c_str()), low, high);
    setText(buddy->second, std::to_string(std::clamp(position + step, low, high)));
}

void WxWindow::setFocus(int id)
{
    if (wxWindow* control = find(id))
        control->SetFocus();
}

int WxWindow::focusedControl() const
{
    // The focus may sit on a part of a control (a combo box's entry).
    for (wxWindow* w = wxWindow::FindFocus(); w && w != dialog_; w = w->GetParent())
        for (const auto& [id, control] : controls_)
            if (control == w)
                return id;
    return 0;
}

void WxWindow::focusFirstTabStop()
{
    // The focus goes to the first enabled, shown tab stop in template order.
    for (const res::ControlTemplate& entry : template_.controls) {
        wxWindow* control = find(entry.id);
        if (control && (entry.style & res::tabStop) && control->IsEnabled() && control->IsShown()) {
            control->SetFocus();
            return;
        }
    }
}

void WxWindow::setTimer(int id, int periodMs)
{
    if (!dialog_)
        return;
    // The timer posts its events to the dialog under the given id; a second call with the same id
    // replaces the earlier timer, which is destroyed and so stops.
    auto timer = std::make_unique<wxTimer>(dialog_, id);
    timer->Start(periodMs);
    timers_[id] = std::move(timer);
}

void WxWindow::killTimer(int id)
{
    // An unknown id leaves the map unchanged.
    timers_.erase(id);
}

void WxWindow::onButton(wxCommandEvent& event)
{
    // Only ids stored in controls_ become commands; static and unknown ids are dropped.
    if (find(event.GetId()))
        events_.onCommand(event.GetId());
}

void WxWindow::onCharHook(wxKeyEvent& event)
{
    // Escape and Enter become the layer's own key codes; other keys pass on as wxWidgets codes.
    int key = event.GetKeyCode();
    if (key == WXK_ESCAPE)
        key = kKeyEscape;
    else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        key = kKeyReturn;
    int translated = events_.preTranslateKeyDown(key);
    // Returning without Skip keeps the key from the focused control and from the dialog's own
    // handling.
    if (translated == 0)
        return;  // swallowed
    if (translated == kKeyEscape) {
        events_.onCancel();
    } else if (translated == kKeyReturn) {
        // Enter clicks the focused push button, otherwise it confirms.
        int focused = focusedControl();
        if (focused && dynamic_cast<wxButton*>(find(focused)))
            events_.onCommand(focused);
        else
            events_.onOk();
    } else if (!stepBuddy(translated)) {
        // Keys not handled here go on to the focused control, so typing still works.
        event.Skip();
    }
}

bool WxWindow::stepBuddy(int key)
{
    // Up and down in a buddy field move its up-down control's position.
    if (key != WXK_UP && key != WXK_DOWN)
        return false;
    int focused = focusedControl();
    // buddies_ maps each arrows id to its buddy's id; only arrows whose template has arrowKeys
    // react to the focused buddy's keys.
    for (const auto& [arrows, buddy] : buddies_) {
        const res::ControlTemplate* entry = template_.control(arrows);
        if (buddy == focused && entry && (entry->style & res::arrowKeys)) {
            onSpin(arrows, key == WXK_UP ? 1 : -1);
            return true;
        }
    }
    return false;
}

void WxWindow::onClose(wxCloseEvent& event)
{
    // The close box is the dialog's Cancel; the dialog decides whether it ends.
    if (event.CanVeto())
        event.Veto();
    events_.onCancel();
    // When the close cannot be vetoed and onCancel did not end the dialog, kIdCancel is recorded
    // as its result.
    if (!event.CanVeto() && !ended_)
        endDialog(kIdCancel);
}

void WxWindow::onTimerEvent(wxTimerEvent& event)
{
    // A timer event for an id already removed by killTimer is ignored.
    if (timers_.count(event.GetId()))
        events_.onTimer(event.GetId());
}

void WxWindow::onPosted(wxThreadEvent& event)
{
    unsigned message = static_cast<unsigned>(event.GetInt());
    // Messages queued before the dialog ended but handled after it are dropped.
    if (ended_)
        return;
    // kCloseMessage is handled like the close box: the Cancel handler decides whether the dialog
    // ends.
    if (message == kCloseMessage)
        events_.onCancel();
    else
        events_.onMessage(message);
}

}  // namespace ui
