// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes that name a file, drawn by the real shell from the program's own
// calls, with a name far longer than a line, at the smallest and the largest
// desktop font: each box fits the screen, no line of it is cut, the name's
// start and distinguishing end are seen, and the whole path is the tooltip
// and the description for screen readers. ctest runs this program once per
// screen scale.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <functional>

#include "core/file_end.h"
#include "core/wipe_hold.h"
#include "core/wstreams.h"
#include "desktop_api/buf_stream.h"
#include "gui/qt_shell.h"
#include "os/posix_file_system.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

// 187 characters each: words, and one word with nothing to break at.
const std::string kWords =
    "Minutes of the meeting of the board of directors on the budget for the coming year with "
    "the corrected figures from every department and the notes of the chair and secretary, "
    "draft 7v1.odt";
const std::string kOneWord =
    "MinutesOfTheMeetingOfTheBoardOfDirectorsOnTheBudgetForTheComingYearWithTheCorrected"
    "FiguresFromEveryDepartmentAndTheNotesOfTheChairAndTheSecretaryAndTheTreasurerAndStaff"
    "_draft7_final33.odt";
const std::string kFolder = "/home/someone/Documents/board/";

enum class Which { ChangedByAnother, NotWiped, Replaced, CannotOpen };

// Shows the box as the program does for the file `name` in kFolder.
void Show(Which which, Shell& shell, const std::string& name) {
    PosixFileSystem files;
    const HWnd owner = kNoWindow;
    WipeHold hold;
    FileEnd end(files, shell, owner, hold, std::chrono::milliseconds(0));
    const std::string path = kFolder + name;
    switch (which) {
        case Which::ChangedByAnother:
            end.ChangedByAnother(name, path);
            break;
        case Which::NotWiped:
            end.NotWiped(name, path);
            break;
        case Which::Replaced:
            end.Replaced(name, path);
            break;
        case Which::CannotOpen:
            ShowStreamError(shell, stInitError, 5, {.Path = path, .Err = EACCES});
            break;
    }
}

QString NoSpace(QString text) {
    return text.remove(QRegularExpression("\\s"));
}

std::vector<const QLabel*> TextLabels(const QMessageBox& box) {
    std::vector<const QLabel*> labels;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) labels.push_back(label);
    }
    return labels;
}

// Whatever is wrong with `box` as drawn for `path`, whose file is `name`.
void CheckBox(const QMessageBox& box, const std::string& name, const std::string& path) {
    const QRect room = box.screen()->availableGeometry();
    // A title bar of two lines of text and thin borders must fit as well.
    const QSize framed = box.size() + QSize(8, 2 * box.fontMetrics().height() + 4);
    EXPECT_LE(framed.width(), room.width()) << "the box is wider than the screen";
    EXPECT_LE(framed.height(), room.height()) << "the box is taller than the screen";
    QString visible;
    for (const QLabel* label : TextLabels(box)) {
        const QRect place(label->mapTo(&box, QPoint(0, 0)), label->size());
        EXPECT_TRUE(box.rect().contains(place)) << label->text().toStdString();
        const QStringList lines = label->text().split('\n');
        for (const QString& line : lines) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
                << "cut: " << line.toStdString();
        }
        EXPECT_LE(lines.size() * label->fontMetrics().lineSpacing(), label->contentsRect().height())
            << label->text().toStdString();
        EXPECT_EQ(label->toolTip().toStdString(), path);
        EXPECT_EQ(label->accessibleDescription().toStdString(), path);
        visible += label->text();
    }
    const QString file = QString::fromStdString(name);
    const QString shown = NoSpace(visible);
    EXPECT_TRUE(shown.contains(NoSpace(file.left(8)))) << visible.toStdString();
    EXPECT_TRUE(shown.contains(NoSpace(file.right(12)))) << visible.toStdString();
    EXPECT_TRUE(shown.contains(NoSpace(file)) || shown.contains(QChar(0x2026)))
        << visible.toStdString();
}

struct BoxCase {
    std::string Name;
    Which Box;
    int Points;
    const std::string* FileName;
};

class LongNameBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(LongNameBox, FitsTheScreenAndKeepsTheWholePathWithinReach) {
    const BoxCase& c = GetParam();
    const QFont font = QApplication::font();
    QApplication::setFont(QFont("DejaVu Sans", c.Points));
    QtShell shell;
    bool seen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box == nullptr || !box->isVisible() || seen) continue;
            seen = true;
            CheckBox(*box, *c.FileName, kFolder + *c.FileName);
            box->button(QMessageBox::Ok)->click();
        }
    });
    look.start(5);
    Show(c.Box, shell, *c.FileName);
    EXPECT_TRUE(seen);
    QApplication::setFont(font);
}

std::vector<BoxCase> BoxRows() {
    const std::vector<std::pair<const char*, Which>> boxes = {
        {"ChangedByAnother", Which::ChangedByAnother},
        {"NotWiped", Which::NotWiped},
        {"Replaced", Which::Replaced},
        {"CannotOpen", Which::CannotOpen}};
    std::vector<BoxCase> rows;
    for (const auto& [name, which] : boxes) {
        for (int points : {9, 16}) {
            const std::string size = std::to_string(points) + "pt";
            rows.push_back({name + std::string("Words") + size, which, points, &kWords});
            rows.push_back({name + std::string("OneWord") + size, which, points, &kOneWord});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryFontSize, LongNameBox, ::testing::ValuesIn(BoxRows()), RowName());

}  // namespace
}  // namespace blanqor::test
