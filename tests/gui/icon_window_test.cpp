// SPDX-License-Identifier: GPL-3.0-or-later
// The tile on the screen: where it lands, the keys that open its menu and
// where the menu goes, the focus it shows, what a screen reader hears of it,
// and the progress of a whole file.
#include "gui/icon_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "core/resources.h"
#include "gui_test.h"
#include "support/row_name.h"
#include "support/scripted_shell.h"

namespace blanqor::test {
namespace {

// A window holding what the tile reads from it: the place in Attr and the icon. Both must be
// settled before an IconWindow is built on it, since the tests look at the tile's place straight
// after its construction.
class TileWindow : public TWindow {
  public:
    TileWindow(Shell& shell, int x, int y) : TWindow("Blanqor", shell) {
        Attr.X = x;
        Attr.Y = y;
    }
    std::string GetClassName() const override { return "BlanqorTileTest"; }
    // The base fills in the class first, so that nothing it sets can undo the icon chosen after
    // it.
    void GetWindowClass(TWndClass& windowClass) const override {
        TWindow::GetWindowClass(windowClass);
        windowClass.Icon = kIconName;
    }
};

// The screen without the space that panels and docks reserve, asked for anew at each call.
QRect FreeArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The landing place is a function because the tile's size and the screen are known only when the
// test runs.
struct PlaceCase {
    const char* Name;
    QPoint Asked;
    // Where the tile lands, from the asked place, its size and the free area.
    std::function<QPoint(QPoint, QSize, QRect)> Lands;
};

class TilePlace : public ::testing::TestWithParam<PlaceCase> {};

// The tile is never shown here: its place must be right from construction on.
TEST_P(TilePlace, KeepsTheAskedPlaceWhereItFitsAndStaysOnTheScreen) {
    ScriptedShell shell;
    TileWindow window(shell, GetParam().Asked.x(), GetParam().Asked.y());
    IconWindow tile(window);
    EXPECT_EQ(tile.pos(), GetParam().Lands(GetParam().Asked, tile.size(), FreeArea()));
    EXPECT_TRUE(FreeArea().contains(tile.geometry()));
}

INSTANTIATE_TEST_SUITE_P(
    Tile, TilePlace,
    ::testing::Values(
        PlaceCase{"InsideStaysPut", {10, 20}, [](QPoint at, QSize, QRect) { return at; }},
        PlaceCase{"BelowTheScreenComesUp",
                  {10, 5000},
                  [](QPoint at, QSize size, QRect free) {
                      // QRect::bottom() is the last row inside, hence the 1. With a free area of
                      // rows 0 to 799 and a tile 64 high, the tile starts at 799 + 1 - 64 = 736
                      // and ends on row 799.
                      return QPoint(at.x(), free.bottom() + 1 - size.height());
                  }},
        PlaceCase{"LeftOfTheScreenComesIn",
                  {-300, 20},
                  [](QPoint at, QSize, QRect free) { return QPoint(free.left(), at.y()); }},
        PlaceCase{"BeyondTheCornerComesBack",
                  {9000, 9000},
                  [](QPoint, QSize size, QRect free) {
                      return free.bottomRight() + QPoint(1, 1) -
                             QPoint(size.width(), size.height());
                  }}),
    RowName());

class Tile : public GuiTest {
  protected:
    // Focus and keys need an active window, so each test starts only after that wait. A
    // constructor cannot use the ASSERT macros, which return from the function, so a failed wait
    // is reported and the test still runs.
    Tile() {
        tile.show();
        tile.activateWindow();
        tile.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&tile));
    }
    // Each member is built on the one before it, so this order must stay. They are destroyed in
    // reverse, and all are gone when the base's destructor looks for windows left open.
    ScriptedShell shell;
    TileWindow window{shell, 10, 20};
    IconWindow tile{window};
};

struct KeyCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};

class TileMenuKeys : public Tile, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TileMenuKeys, OpenTheMenu) {
    QTest::keyClick(&tile, GetParam().Key, GetParam().Modifiers);
    // Runs the event loop until the menu is up, as it need not be visible when the key click
    // returns.
    QTRY_VERIFY(tile.SystemMenu()->isVisible());
    tile.SystemMenu()->hide();
}

INSTANTIATE_TEST_SUITE_P(Tile, TileMenuKeys,
                         ::testing::Values(KeyCase{"ShiftF10", Qt::Key_F10, Qt::ShiftModifier},
                                           KeyCase{"MenuKey", Qt::Key_Menu, Qt::NoModifier},
                                           KeyCase{"AltSpace", Qt::Key_Space, Qt::AltModifier}),
                         RowName());

TEST_F(Tile, MenuOpenedAtTheBottomOfTheScreenLiesWhollyOnIt) {
    const QRect free = FreeArea();
    tile.move(free.right() + 1 - tile.width(), free.bottom() + 1 - tile.height());
    // The asked point lies just below the tile, on row free.bottom() + 1, the first one outside
    // the free area. A menu opening downwards from there would be wholly off the screen.
    tile.ShowSystemMenu(tile.mapToGlobal(QPoint(0, tile.height())));
    QTRY_VERIFY(tile.SystemMenu()->isVisible());
    EXPECT_TRUE(free.contains(tile.SystemMenu()->geometry()))
        << tile.SystemMenu()->geometry().y() << "+" << tile.SystemMenu()->height();
    tile.SystemMenu()->hide();
}

TEST_F(Tile, ShowsWhereTheFocusIs) {
    // Without this, a focus that never arrived would look like a focus mark that is not drawn.
    ASSERT_TRUE(tile.hasFocus());
    const QImage focused = tile.grab().toImage();
    tile.clearFocus();
    const QImage unfocused = tile.grab().toImage();
    EXPECT_NE(focused, unfocused);
}

TEST_F(Tile, IsAButtonWithAMenuToScreenReaders) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(access->text(QAccessible::Name), "Blanqor");
    EXPECT_EQ(access->text(QAccessible::Description), "Drop files here to wipe them");
    QAccessibleActionInterface* actions = access->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Goes through the accessibility action alone, with no mouse or key event.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(tile.SystemMenu()->isVisible());
    tile.SystemMenu()->hide();
}

// Half of the second of three passes is half of the whole file.
TEST_F(Tile, TellsTheProgressOfTheWholeFile) {
    const QImage idle = tile.grab().toImage();
    // One pass done and half of the next make 1024 + 512 = 1536 of 3 * 1024 = 3072 bytes, which is
    // 50%.
    tile.ShowProgress({"report.doc", 2, 3, 512, 1024});
    EXPECT_EQ(tile.windowTitle(), "Blanqor: report.doc, pass 2 of 3, 50% of the file");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&tile)->text(QAccessible::Description),
              tile.windowTitle());
    EXPECT_NE(tile.grab().toImage(), idle);
    tile.ClearProgress();
    EXPECT_EQ(tile.windowTitle(), "Blanqor");
}

}  // namespace
}  // namespace blanqor::test
