// SPDX-License-Identifier: GPL-3.0-or-later
// The caution line of the real confirmation dialog, for files on filesystems
// mounted for the test: where it is shown, that it fits, and that the dialog
// is unchanged where no caution applies.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/desktop_app.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "gated_file_system.h"
#include "gui/dialog_controls.h"
#include "gui/dialog_units.h"
#include "gui_test.h"
#include "modal_answerer.h"
#include "support/loop_mount.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

constexpr int kWaitMs = 20000;

// What the dialog showed of the caution, measured while it was open.
struct SeenCaution {
    std::string Text;  // empty: no caution control
    bool Fits = false;
    bool BetweenQuestionAndButtons = false;
    QSize Size;
    QSize TemplateSize;
};

SeenCaution Look(DesktopDialog& dialog) {
    const DialogUnits units = DialogUnits::Of(dialog.font());
    SeenCaution seen{.Size = dialog.size(),
                     .TemplateSize = {units.ToPixelsX(151), units.ToPixelsY(95)}};
    auto* caution = qobject_cast<StaticText*>(dialog.Control(id_Caution));
    if (caution == nullptr) return seen;
    seen.Text = caution->FullText().toStdString();
    const QRect place = caution->geometry();
    const QStringList lines = caution->text().split('\n');
    seen.Fits = dialog.rect().contains(place) && !caution->text().contains(QChar(0x2026)) &&
                lines.size() * caution->fontMetrics().lineSpacing() <= place.height();
    for (const QString& line : lines) {
        seen.Fits = seen.Fits && caution->fontMetrics().horizontalAdvance(line) <= place.width();
    }
    // Between the question and its answers, on the screen and in the order
    // a screen reader reads the dialog.
    const QObjectList& children = dialog.children();
    seen.BetweenQuestionAndButtons = dialog.Control(id_Name)->geometry().bottom() < place.top();
    for (int id : {IDYES, IDNO, id_YesAll}) {
        QWidget* button = dialog.Control(id);
        seen.BetweenQuestionAndButtons = seen.BetweenQuestionAndButtons &&
                                         place.bottom() < button->geometry().top() &&
                                         children.indexOf(caution) < children.indexOf(button);
    }
    return seen;
}

struct CautionCase {
    const char* Name;
    LoopMountSetup Setup;
    std::string Caution;  // empty: none
};

// The mount is made before the program starts its threads, since a thread
// of its own keeps a process from entering a mount namespace.
class ConfirmCaution : public GuiTest, public ::testing::WithParamInterface<CautionCase> {
  protected:
    ConfirmCaution() : mount(GetParam().Setup) {
        files.Open();
        app = std::make_unique<DesktopApp>(files);
        app->Start();
    }

    LoopMount mount;
    TempDir dir;
    GatedFileSystem files;
    std::unique_ptr<DesktopApp> app;
};

TEST_P(ConfirmCaution, StandsUnderTheQuestionOnlyWhereTheOverwriteMayNotDestroy) {
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    const std::string path = mount / "report.doc";
    WriteFile(path, "secret");
    SeenCaution seen;
    answer.Dialog(kQuestionTemplate, [&seen](DesktopDialog& d) {
        seen = Look(d);
        QTest::mouseClick(d.Control(IDNO), Qt::LeftButton);
    });
    QSignalSpy idle(app.get(), &DesktopApp::Idle);

    app->Wipe({path});

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    EXPECT_EQ(seen.Text, GetParam().Caution);
    if (GetParam().Caution.empty()) {
        EXPECT_EQ(seen.Size, seen.TemplateSize);
    } else {
        EXPECT_TRUE(seen.Fits) << "the caution is cut off or leaves the dialog";
        EXPECT_TRUE(seen.BetweenQuestionAndButtons)
            << "the caution is not between the question and the buttons";
        EXPECT_EQ(seen.Size.width(), seen.TemplateSize.width());
        EXPECT_GT(seen.Size.height(), seen.TemplateSize.height());
    }
    EXPECT_EQ(ReadFile(path), "secret");
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, ConfirmCaution,
    ::testing::Values(CautionCase{"Tmpfs",
                                  {.Type = "tmpfs"},
                                  "Caution: tmpfs lives in memory; swap may hold old copies."},
                      CautionCase{"Btrfs",
                                  {.Type = "btrfs"},
                                  "Caution: btrfs keeps copies; the old content may survive."},
                      // A loop device counts as a spinning disk unless a test says
                      // otherwise.
                      CautionCase{"Ext4OrderedOnASpinningDisk", {.Type = "ext4"}, ""}),
    RowName());

}  // namespace
}  // namespace blanqor::test
