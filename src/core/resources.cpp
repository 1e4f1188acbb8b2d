// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resources.h"

#include <array>

namespace blanqor {
namespace {

// Confirmation: "Wipe", the program icon, the question bitmap, Yes, No and
// All Files; the question text is added at run time.
const DialogTemplate kDialog1 = {
    .Name = kQuestionTemplate,
    .ClassName = "BorDlg",
    .Caption = "Blanqor ",
    .Style = 0x90C000C1,
    .X = 71,
    .Y = 50,
    .W = 151,
    .H = 95,
    .PointSize = 10,
    .FaceName = "Arial",
    .Controls =
        {
            {-1, "STATIC", "Wipe", 55, 22, 32, 8, 0x50020001},
            {6, "BorBtn", "", 10, 63, 32, 20, 0x50010001},
            {7, "BorBtn", "", 56, 63, 31, 20, 0x50010000},
            {1, "STATIC", "ICON_1", 14, 25, 16, 16, 0x50000003},
            {500, "BorBtn", "All Files", 99, 63, 34, 20, 0x50010000},
            {103, "BorBtn", "Button", 116, 19, 23, 32, 0x50008000},
            {102, "BorShade", "", 5, 16, 141, 41, 0x50008001},
        },
};

// About: the logo, two contact lines and OK; the credit line is added at run
// time.
const DialogTemplate kDialog2 = {
    .Name = kAboutTemplate,
    .ClassName = "BorDlg",
    .Caption = "Blanqor",
    .Style = 0x94C800C1,
    .X = 65,
    .Y = 63,
    .W = 171,
    .H = 95,
    .PointSize = 10,
    .FaceName = "Arial",
    .Controls =
        {
            {101, "BorShade", "", 14, 8, 142, 45, 0x50008001},
            {1, "BorBtn", "Button", 67, 66, 32, 20, 0x50010001},
            {-1, "STATIC", "Blanqor 1.0", 68, 26, 63, 8, 0x50020000},
            {-1, "STATIC", "Free software for the Linux desktop", 17, 42, 138, 7, 0x50020000},
            {104, "BorBtn", "Button", 16, 9, 30, 30, 0x50008000},
        },
};

// Options: the two check boxes and the size edit are added at run time.
const DialogTemplate kDialog3 = {
    .Name = kOptionsTemplate,
    .ClassName = "BorDlg",
    .Caption = "Blanqor",
    .Style = 0x96C80081,
    .X = 59,
    .Y = 47,
    .W = 162,
    .H = 104,
    .Controls =
        {
            {-1, "STATIC", "Set Options", 60, 7, 41, 8, 0x50000000},
            {103, "BorShade", "", 29, 21, 107, 50, 0x50008001},
            {-1, "STATIC", "ICON_1", 33, 30, 16, 16, 0x50000003},
            {1, "BorBtn", "Button", 41, 78, 32, 19, 0x50010001},
            {501, "BorBtn", "Save", 88, 78, 33, 20, 0x50010000},
            {-1, "STATIC", "Cache Size:", 33, 53, 43, 8, 0x50020001},
            {-1, "STATIC", "kb", 99, 53, 16, 8, 0x50020001},
        },
};

const std::array<const DialogTemplate*, 3> kTemplates = {&kDialog1, &kDialog2, &kDialog3};

}  // namespace

const DialogTemplate* FindDialogTemplate(std::string_view name) {
    for (const DialogTemplate* t : kTemplates) {
        if (t->Name == name) return t;
    }
    return nullptr;
}

}  // namespace blanqor
