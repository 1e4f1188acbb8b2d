// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace blanqor {

// System-menu commands.
constexpr unsigned cm_About = 1;
constexpr unsigned cm_SetOptions = 2;
constexpr unsigned cm_WipeFreeSpace = 3;

// Controls and dialog results of the program's own.
constexpr int id_Name = 100;
constexpr int id_Caution = 101;   // what may keep the old content, under the question
constexpr int id_Contents = 110;  // what a folder holds, under the question
constexpr int id_YesAll = 500;
constexpr int id_Save = 501;

// The application's name, the caption of every box that reports a problem.
inline constexpr const char* kAppName = "Blanqor";

}  // namespace blanqor
