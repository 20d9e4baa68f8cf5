/*
 * Decisions shared by the backends. Each function takes the facts a backend gathered (a key, the
 * focused button, a template, a usability test) and either returns the result or calls the
 * dialog's hooks.
 */
#include "ui/dialog_rules.hpp"

#include "res/resource.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace ui {

int dispatchKeyDown(WindowEvents& events, int key, const std::function<int()>& focusedPushButton)
{
    int translated = events.preTranslateKeyDown(key);
    // Tests the translated key, so preTranslateKeyDown can remap a key or turn it into Escape or
    // Enter.
    if (translated == kKeyEscape) {
        events.onCancel();
        return 0;
    }
    if (translated == kKeyReturn) {
        if (int button = focusedPushButton())
            events.onCommand(button);
        else
            events.onOk();
        return 0;
    }
    return translated;
}

void dispatchMessage(WindowEvents& events, unsigned message)
{
    if (message == kCloseMessage)
        events.onCancel();
    else
        events.onMessage(message);
}

int firstTabStop(const res::DialogTemplate& dialog, const std::function<bool(int)>& usable)
{
    for (const res::ControlTemplate& entry : dialog.controls)
        if (entry.id != IDC_STATIC && (entry.style & res::tabStop) && usable(entry.id))
            return entry.id;
    return 0;
}

int autoBuddy(const res::DialogTemplate& dialog, const res::ControlTemplate& upDown)
{
    // The first entry has no predecessor; the pointer arithmetic needs upDown to be an element of
    // dialog.controls.
    if (!(upDown.style & res::autoBuddy) || &upDown == dialog.controls.data())
        return 0;
    const res::ControlTemplate& before = *(&upDown - 1);
    return before.id == IDC_STATIC ? 0 : before.id;
}

std::string stepBuddyText(const std::string& text, int low, int high, int steps)
{
    if (low > high)
        std::swap(low, high);
    // Text that is not a number reads as 0 and is clamped first. Example: text "abc", range 10..5,
    // steps 1: the range becomes 5..10, 0 clamps to 5, and the result is "6".
    int position = std::clamp(std::atoi(text.c_str()), low, high);
    return std::to_string(std::clamp(position + steps, low, high));
}

}  // namespace ui
