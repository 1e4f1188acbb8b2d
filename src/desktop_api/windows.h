// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Numbers of the old desktop API that the program's messages, styles and
// results are expressed in. They are kept so that behaviour can be described
// and tested in the same terms everywhere.
namespace blanqor {

using HWnd = std::uintptr_t;
using HMenu = std::uintptr_t;
constexpr HWnd kNoWindow = 0;

// Dialog and message-box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Message-box styles; the icon values double as beep types.
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_YESNO = 0x0004;
constexpr unsigned MB_ICONHAND = 0x0010;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x0020;
constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
constexpr unsigned MB_ICONASTERISK = 0x0040;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_TYPEMASK = 0x000F;  // the buttons
constexpr unsigned MB_ICONMASK = 0x00F0;

// Messages.
constexpr unsigned WM_SYSCOMMAND = 0x0112;
constexpr unsigned WM_DROPFILES = 0x0233;

// Standard system commands.
constexpr unsigned SC_MOVE = 0xF010;
constexpr unsigned SC_CLOSE = 0xF060;

// Menu item flags.
constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_SEPARATOR = 0x0800;

// Window, static and button styles.
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
// The kind of a static or a button (SS_…, BS_…) in the low bits of its style.
constexpr std::uint32_t kControlKindMask = 0x000F;
constexpr std::uint32_t SS_CENTER = 0x0001;
constexpr std::uint32_t SS_ICON = 0x0003;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
constexpr std::uint32_t BBS_BITMAP = 0x8000;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;

struct TMessage {
    unsigned Message = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
};

}  // namespace blanqor
