// Resource ids of the program: the main dialog, its controls and the icon.
// Numbers are fixed: the window's code and its template both address controls
// by them.
#pragma once

constexpr int IDR_MAINFRAME = 128;        // the window icon
constexpr int IDD_VELTROP_DIALOG = 102;   // the main dialog

constexpr int IDC_PORT = 1000;            // COM port number
constexpr int IDC_PORT_SPIN = 1001;       // up-down control on IDC_PORT
constexpr int IDC_JOBNAME = 1003;         // session name
constexpr int IDC_START = 1005;
constexpr int IDC_STOP = 1006;
constexpr int IDC_BYTES_RECEIVED = 1007;  // bytes-received counter
constexpr int IDC_INPUT_STATUS = 1008;
constexpr int IDC_SESSION_STATUS = 1010;
constexpr int IDC_PASSWORD = 1011;
constexpr int IDC_PUBLIC = 1012;          // "Publicly visible" check box
constexpr int IDC_TRANSFERRED = 1013;     // data-transferred counter
constexpr int IDC_USERNAME = 1014;
constexpr int IDC_RADIO_COM = 1015;       // first of the input-type radio group
constexpr int IDC_RADIO_FILE = 1016;
constexpr int IDC_REMOVE = 1017;
constexpr int IDC_SHOW_PASSWORD = 1018;   // the "?" button
constexpr int IDC_USERS = 1845;           // users in the session
constexpr int IDC_SERVER = 1887;          // server address combo box

// Decoration without an id.
constexpr int IDC_STATIC = -1;
