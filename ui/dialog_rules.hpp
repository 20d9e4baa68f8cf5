// The rules a dialog follows whatever the toolkit: how keys and posted
// messages reach it, where the focus starts, and how an up-down control moves
// its buddy. Each backend finds the facts in its own controls and leaves the
// decision to these functions, so both backends behave alike.
#pragma once

#include "res/dialog_template.hpp"
#include "ui/window.hpp"

#include <functional>
#include <string>

namespace ui {

// Runs a key-down through the dialog: preTranslateKeyDown sees it first, then
// Escape cancels, and Enter clicks the focused push button or else confirms.
// `focusedPushButton` gives the id of the focused, enabled push button, 0 for
// none. Returns the key left for the toolkit, 0 when the dialog used it.
int dispatchKeyDown(WindowEvents& events, int key, const std::function<int()>& focusedPushButton);

// A posted kCloseMessage is the close box; other messages go to onMessage.
void dispatchMessage(WindowEvents& events, unsigned message);

// The control that takes the focus when the dialog opens: the first in
// template order with the tab stop style that `usable` accepts (it exists, is
// enabled and shown); 0 for none.
int firstTabStop(const res::DialogTemplate& dialog, const std::function<bool(int)>& usable);

// The buddy of up-down control `upDown` (an entry of `dialog`): with the
// automatic buddy style, the control just before it; 0 for none or a
// decoration.
int autoBuddy(const res::DialogTemplate& dialog, const res::ControlTemplate& upDown);

// The buddy's text after its up-down control moves `steps`: the position is
// read from the buddy's text, so what was typed there counts, and stays
// within low..high (given in either order).
std::string stepBuddyText(const std::string& text, int low, int high, int steps);

}  // namespace ui
