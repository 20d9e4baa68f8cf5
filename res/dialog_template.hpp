// A dialog template held as data compiled into the program: the dialog's frame
// and its controls, each with its kind, caption, styles and rectangle in dialog
// units. The backends of the dialog layer build their windows from it.
#pragma once

#include <string>
#include <vector>

namespace res {

enum class ControlKind {
    groupBox,
    label,
    edit,
    radioButton,
    checkBox,
    pushButton,
    upDown,
    listBox,
    comboBox,
};

// Control styles, named after what they do. A control carries only the flags
// that make sense for its kind.
enum ControlStyle : unsigned {
    tabStop = 1u << 0,
    group = 1u << 1,            // first control of a group (radio group start)
    border = 1u << 2,
    autoHScroll = 1u << 3,      // edit: scrolls instead of stopping at the edge
    password = 1u << 4,         // edit: characters hidden
    alignRight = 1u << 5,       // label text, or an up-down control's side of its buddy
    alignCenter = 1u << 6,      // label text, or a group box caption
    sunken = 1u << 7,           // label drawn in a sunken frame
    autoCheck = 1u << 8,        // check box and radio button change state when clicked
    defaultButton = 1u << 9,
    vScroll = 1u << 10,
    notify = 1u << 11,          // list box reports clicks and selection changes
    noIntegralHeight = 1u << 12,
    sorted = 1u << 13,          // list and combo boxes keep their items sorted
    dropDown = 1u << 14,        // combo box with an editable field
    autoBuddy = 1u << 15,       // up-down: attaches to the control before it
    setBuddyInt = 1u << 16,     // up-down: writes its position into the buddy as text
    arrowKeys = 1u << 17,
    noThousands = 1u << 18,
};

enum DialogStyle : unsigned {
    popup = 1u << 0,
    caption = 1u << 1,
    systemMenu = 1u << 2,
    modalFrame = 1u << 3,
    appWindow = 1u << 4,        // shown on the task bar
    minimizeBox = 1u << 5,
    maximizeBox = 1u << 6,
    resizable = 1u << 7,
};

// Left, top, width, height in dialog units.
struct DialogRect {
    int left;
    int top;
    int width;
    int height;
};

struct ControlTemplate {
    int id;  // IDC_STATIC for decoration
    ControlKind kind;
    std::string caption;  // initial text; "\n" breaks a label's line
    DialogRect rect;
    unsigned style;  // ControlStyle flags
    std::vector<std::string> items;  // initial list of a list or combo box
};

struct DialogTemplate {
    int id;
    std::string caption;
    int width;   // dialog units
    int height;  // dialog units
    std::string fontName;
    int fontPoints;
    unsigned style;  // DialogStyle flags
    std::vector<ControlTemplate> controls;  // in tab and creation order

    // The control with this id, or null (also for IDC_STATIC).
    const ControlTemplate* control(int controlId) const;
};

// The template compiled in under this resource id, or null.
const DialogTemplate* findDialogTemplate(int resourceId);

// The server address offered first in the server combo box: the default
// public server.
extern const char* const kDefaultServerAddress;

}  // namespace res
