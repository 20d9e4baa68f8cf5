/*
 * Keeps a dialog's controls in memory, keyed by control id. build fills the map from a template,
 * and the getters and setters act on its entries, ignoring unknown ids and the wrong kinds. List
 * and combo boxes hold items and a selection, check boxes and radio buttons a checked flag, and
 * up-down controls a range and a buddy. Entries point into the template, so the template must
 * outlive them.
 */
#include "ui/headless/headless_controls.hpp"

#include "res/resource.hpp"
#include "ui/dialog_rules.hpp"

#include <algorithm>
#include <cctype>

namespace ui {

using res::ControlKind;

namespace {

// Sorted boxes order their items without regard to case.
bool lessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The unsigned char cast keeps tolower defined for bytes above 127.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool isBox(const HeadlessControls::Control* control)
{
    return control && (control->kind() == ControlKind::listBox || control->kind() == ControlKind::comboBox);
}

}  // namespace

void HeadlessControls::build(const res::DialogTemplate& dialog)
{
    controls_.clear();
    for (const res::ControlTemplate& entry : dialog.controls) {
        // Decorations without an id are not addressable and get no entry.
        if (entry.id == IDC_STATIC)
            continue;
        // A repeated id reuses the same entry, so the later template control wins.
        Control& control = controls_[entry.id];
        control.entry = &entry;
        control.text = entry.caption;
        if (entry.kind == ControlKind::upDown)
            control.buddy = autoBuddy(dialog, entry);
    }
    // Items are added in a second pass through addString, so a sorted box orders its template
    // items the same way as items added later.
    for (const res::ControlTemplate& entry : dialog.controls)
        for (const std::string& item : entry.items)
            addString(entry.id, item);
}

HeadlessControls::Control* HeadlessControls::find(int id)
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const HeadlessControls::Control* HeadlessControls::find(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

HeadlessControls::Control* HeadlessControls::findUsable(int id, ControlKind kind)
{
    Control* control = find(id);
    // Null for an unknown id, a different kind, or a control whose usable() is false.
    return control && control->kind() == kind && control->usable() ? control : nullptr;
}

std::string HeadlessControls::text(int id) const
{
    const Control* control = find(id);
    return control ? control->text : std::string();
}

void HeadlessControls::setText(int id, const std::string& text)
{
    if (Control* control = find(id))
        control->text = text;
}

bool HeadlessControls::isChecked(int id) const
{
    const Control* control = find(id);
    return control && control->checked;
}

void HeadlessControls::setChecked(int id, bool checked)
{
    Control* control = find(id);
    // Other kinds ignore the call, so isChecked stays false for them.
    if (control && (control->kind() == ControlKind::checkBox || control->kind() == ControlKind::radioButton))
        control->checked = checked;
}

void HeadlessControls::checkInGroup(const res::DialogTemplate& dialog, int id)
{
    // The group runs from the radio button with the group style up to the
    // next control with it, or the first control that is not a radio button.
    const auto& all = dialog.controls;
    // Example: radio buttons at indices 2 (group style), 3 and 4, checking index 4: first walks
    // back to 3, then 2, and stops at the group style. The loop then clears 2 and 3 and checks 4,
    // stopping at a control that is not a radio button or at the next group start.
    std::size_t at = static_cast<std::size_t>(find(id)->entry - all.data());
    std::size_t first = at;
    while (first > 0 && !(all[first].style & res::group) && all[first - 1].kind == ControlKind::radioButton)
        --first;
    for (std::size_t i = first; i < all.size() && all[i].kind == ControlKind::radioButton; ++i) {
        if (i > first && (all[i].style & res::group))
            break;
        find(all[i].id)->checked = (i == at);
    }
}

int HeadlessControls::addString(int id, const std::string& text)
{
    Control* control = find(id);
    if (!isBox(control))
        return -1;
    std::vector<std::string>& items = control->items;
    auto at = items.end();
    // upper_bound puts a new item after equal ones, so equal texts keep the order in which they
    // were added.
    if (control->entry->style & res::sorted)
        at = std::upper_bound(items.begin(), items.end(), text, lessNoCase);
    // Example: sorted items apple and Cherry with Cherry selected at 1: adding banana returns 1,
    // and the selection moves to 2.
    int index = static_cast<int>(at - items.begin());
    items.insert(at, text);
    // The selection stays on the same item.
    if (control->selection >= index)
        ++control->selection;
    return index;
}

void HeadlessControls::resetContent(int id)
{
    Control* control = find(id);
    if (!isBox(control))
        return;
    control->items.clear();
    // -1 means no selection, the value currentSelection reports.
    control->selection = -1;
}

int HeadlessControls::count(int id) const
{
    const Control* control = find(id);
    return control ? static_cast<int>(control->items.size()) : 0;
}

std::string HeadlessControls::itemText(int id, int index) const
{
    const Control* control = find(id);
    if (!control || index < 0 || index >= static_cast<int>(control->items.size()))
        return std::string();
    return control->items[static_cast<std::size_t>(index)];
}

int HeadlessControls::currentSelection(int id) const
{
    const Control* control = find(id);
    return control ? control->selection : -1;
}

void HeadlessControls::setCurrentSelection(int id, int index)
{
    Control* control = find(id);
    if (!isBox(control))
        return;
    // An out-of-range index clears the selection instead of failing.
    if (index < 0 || index >= static_cast<int>(control->items.size())) {
        control->selection = -1;
        return;
    }
    control->selection = index;
    // A combo box shows its selected item, so its text follows the selection.
    if (control->kind() == ControlKind::comboBox)
        control->text = control->items[static_cast<std::size_t>(index)];
}

void HeadlessControls::setRange(int id, int low, int high)
{
    Control* control = find(id);
    if (!control || control->kind() != ControlKind::upDown)
        return;
    control->low = low;
    control->high = high;
}

std::pair<int, int> HeadlessControls::range(int id) const
{
    const Control* control = find(id);
    // Controls that are not up-down controls report the range 0..0.
    if (!control || control->kind() != ControlKind::upDown)
        return {0, 0};
    return {control->low, control->high};
}

}  // namespace ui
