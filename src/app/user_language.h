// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace blanqor {

// Speaks the language the environment asks for (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), with its numbers (LC_NUMERIC), from the catalogues in
// share/locale beside the program's folder: where it is installed, and in
// the build. Called before anything is said.
void SpeakUserLanguage();

// Qt's own texts (the command line's "Usage:" and "Unknown option", the
// menu of a text field) in the language of the program's texts, from Qt's
// translations; after the application object exists, for as long as it
// lives.
void TranslateQtTexts();

// Lays the program's windows out from right to left where its language is
// written so; after the application object exists.
void FollowWritingDirection();

}  // namespace blanqor
