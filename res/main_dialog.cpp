// Dialog template 102: the main window, control by control as the window's
// code expects it.
#include "res/dialog_template.hpp"
#include "res/resource.hpp"

namespace res {

// Defined outside the unnamed namespace so other files reach it through the extern declaration;
// the server combo box's items use it.
const char* const kDefaultServerAddress = "localhost:4020";

namespace {

using K = ControlKind;

// Fields follow the declaration order of DialogTemplate: id, caption, width and height in dialog
// units, font and points, then styles. The controls are in tab and creation order, so their order
// matters. IDC_PORT_SPIN has autoBuddy and must stay right after IDC_PORT. IDC_RADIO_FILE lacks
// the group flag, so it joins the radio group that IDC_RADIO_COM starts. IDC_STOP has no tabStop,
// so tabbing skips it.
const DialogTemplate kMainDialog{
    IDD_VELTROP_DIALOG,
    "Skyweave Link 1.1.0.3",
    322,
    225,
    "MS Shell Dlg",
    8,
    popup | caption | systemMenu | modalFrame | appWindow,
    {
        {IDC_STATIC, K::groupBox, "User", {7, 7, 120, 42}, 0, {}},
        {IDC_STATIC, K::label, "Name:", {19, 20, 22, 8}, 0, {}},
        {IDC_USERNAME, K::edit, "", {46, 18, 74, 14}, border | tabStop | autoHScroll, {}},
        {IDC_STATIC, K::groupBox, "Input", {7, 54, 120, 132}, 0, {}},
        {IDC_RADIO_COM, K::radioButton, "&COM port:", {16, 73, 53, 10}, group | tabStop | autoCheck, {}},
        {IDC_RADIO_FILE, K::radioButton, "&File", {16, 92, 27, 10}, autoCheck, {}},
        {IDC_PORT, K::edit, "", {74, 71, 44, 14}, border | tabStop | autoHScroll, {}},
        {IDC_PORT_SPIN, K::upDown, "", {122, 71, 11, 14},
         autoBuddy | setBuddyInt | alignRight | arrowKeys | noThousands, {}},
        {IDC_STATIC, K::label, "bytes received:", {16, 118, 51, 8}, alignRight, {}},
        {IDC_BYTES_RECEIVED, K::label, "0", {74, 118, 44, 8}, 0, {}},
        {IDC_STATIC, K::label, "Status:", {14, 144, 32, 11}, 0, {}},
        {IDC_INPUT_STATUS, K::label, "", {13, 157, 107, 25}, sunken, {}},
        {IDC_STATIC, K::label, "data\ntransferred", {136, 63, 46, 21}, alignCenter, {}},
        {IDC_STATIC, K::groupBox, "--->>", {135, 88, 50, 24}, alignCenter, {}},
        {IDC_TRANSFERRED, K::label, "0", {142, 98, 36, 11}, alignCenter, {}},
        {IDC_START, K::pushButton, "Start", {136, 121, 50, 22}, tabStop, {}},
        {IDC_STOP, K::pushButton, "Stop", {136, 151, 50, 22}, 0, {}},
        {IDC_STATIC, K::groupBox, "Skyweave", {195, 7, 120, 179}, 0, {}},
        {IDC_STATIC, K::label, "&Session name:", {201, 19, 67, 9}, 0, {}},
        {IDC_PUBLIC, K::checkBox, "Publicly &visible", {254, 19, 57, 10}, autoCheck | tabStop, {}},
        {IDC_JOBNAME, K::edit, "", {201, 31, 108, 14}, border | tabStop | autoHScroll, {}},
        {IDC_STATIC, K::label, "&Password:", {201, 47, 34, 8}, 0, {}},
        {IDC_PASSWORD, K::edit, "", {201, 58, 86, 14}, border | tabStop | autoHScroll | password, {}},
        {IDC_SHOW_PASSWORD, K::pushButton, "?", {293, 58, 16, 14}, tabStop, {}},
        {IDC_STATIC, K::label, "&Users in session", {201, 80, 78, 8}, 0, {}},
        {IDC_REMOVE, K::pushButton, "&Remove", {259, 77, 50, 14}, tabStop, {}},
        {IDC_USERS, K::listBox, "", {201, 92, 107, 48},
         border | vScroll | notify | noIntegralHeight | tabStop, {}},
        {IDC_STATIC, K::label, "Status:", {201, 144, 32, 9}, 0, {}},
        {IDC_SESSION_STATUS, K::label, "", {201, 157, 107, 25}, sunken, {}},
        {IDC_STATIC, K::groupBox, "Advanced", {7, 189, 308, 29}, 0, {}},
        {IDC_STATIC, K::label, "Server &URL", {15, 202, 37, 8}, 0, {}},
        {IDC_SERVER, K::comboBox, "", {70, 199, 237, 62},
         dropDown | sorted | vScroll | tabStop, {kDefaultServerAddress, "LAN:4020"}},
    },
};

}  // namespace

const ControlTemplate* DialogTemplate::control(int controlId) const
{
    // Every decoration control shares IDC_STATIC, so no single one can be named by it.
    if (controlId == IDC_STATIC)
        return nullptr;
    // Linear search in template order; with a repeated id the first control wins.
    for (const ControlTemplate& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

// Only the main dialog is compiled in, and any other id gives null. The pointer is to a static
// object that lives for the whole run.
const DialogTemplate* findDialogTemplate(int resourceId)
{
    return resourceId == IDD_VELTROP_DIALOG ? &kMainDialog : nullptr;
}

}  // namespace res
