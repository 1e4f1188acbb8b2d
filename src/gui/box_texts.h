// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

class QMessageBox;

namespace blanqor {

// What a message box says: its text, the lines beneath it, and the file it
// is about.
struct BoxTexts {
    QString Text;
    QString Detail;
    QString Named;  // the file's name as `Text` holds it; empty where it does not
    QString Path;   // the file's whole path; empty for a box about no file
};

// Gives `box` its texts, laid out to fit `room` (the room a window's client
// may take on its screen) and no wider than a box reads well: the lines wrap,
// a name longer than a line breaks where it must, and where there are still
// too many lines the file's name, in the text or the path beneath, is
// shortened in the middle. The whole path is each text's tooltip and its
// description for screen readers, which also hear the whole text.
void SetBoxTexts(QMessageBox& box, const BoxTexts& texts, const QSize& room);

}  // namespace blanqor
