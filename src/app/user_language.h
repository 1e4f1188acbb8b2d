// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace blanqor {

// Speaks the language the environment asks for (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), with its numbers (LC_NUMERIC), from the catalogues in
// share/locale beside the program's folder: where it is installed, and in
// the build. Called before anything is said.
void SpeakUserLanguage();

// Lays the program's windows out from right to left where its language is
// written so; after the application object exists.
void FollowWritingDirection();

}  // namespace blanqor
