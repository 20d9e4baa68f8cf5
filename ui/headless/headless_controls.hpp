// The controls of the in-memory window: plain records made from the dialog
// template and addressed by id, each keeping the state its kind of control
// has (text, check mark, items and selection, up-down range). Decorations
// (IDC_STATIC) get no record. Operations on a missing control, or on one of
// the wrong kind, do nothing and read as empty.
#pragma once

#include "res/dialog_template.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class HeadlessControls {
public:
    struct Control {
        const res::ControlTemplate* entry;
        std::string text;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        std::vector<std::string> items;
        int selection = -1;
        int low = 0;
        int high = 100;
        int buddy = 0;  // up-down: the control it writes to

        res::ControlKind kind() const { return entry->kind; }
        // Whether the user can reach it.
        bool usable() const { return enabled && visible; }
    };

    // Makes the records of the template's controls, with their initial
    // items; `dialog` must outlive them.
    void build(const res::DialogTemplate& dialog);
    void clear() { controls_.clear(); }

    Control* find(int id);
    const Control* find(int id) const;
    // The control if it is of `kind` and usable, else null.
    Control* findUsable(int id, res::ControlKind kind);

    std::string text(int id) const;
    void setText(int id, const std::string& text);
    bool isChecked(int id) const;
    void setChecked(int id, bool checked);
    // Checks radio button `id` of `dialog` and unchecks the rest of its group.
    void checkInGroup(const res::DialogTemplate& dialog, int id);

    int addString(int id, const std::string& text);
    void resetContent(int id);
    int count(int id) const;
    std::string itemText(int id, int index) const;
    int currentSelection(int id) const;
    void setCurrentSelection(int id, int index);

    void setRange(int id, int low, int high);
    // The range of an up-down control, (0, 0) when there is none.
    std::pair<int, int> range(int id) const;

private:
    std::map<int, Control> controls_;
};

}  // namespace ui
