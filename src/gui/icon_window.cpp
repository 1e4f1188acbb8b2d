// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/icon_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSysInfo>
#include <QWindow>
#include <algorithm>

#include "core/uri_list.h"
#include "desktop_api/translation.h"
#include "gui/contrast.h"
#include "gui/pictures.h"

namespace blanqor {
namespace {

constexpr int kWidth = 96;
constexpr int kLeastHeight = 90;
constexpr QRect kIconRect(24, 8, 48, 48);
constexpr int kCaptionTop = 62;
constexpr int kCaptionMargin = 4;
constexpr int kRingWidth = 4;
constexpr int kMoveStep = 8;
constexpr int kPercent = 100;
constexpr int kFullCircle = 360 * 16;
// The tooltip while no file is being wiped.
constexpr const char* kIdleTip = TrMark("Drop files here to wipe them");

std::vector<std::string> DroppedFiles(const QMimeData* data) {
    const QByteArray list = data->data("text/uri-list");
    return LocalFilePaths(std::string_view(list.constData(), static_cast<std::size_t>(list.size())),
                          QSysInfo::machineHostName().toStdString());
}

// How much of the whole file is done, all passes counted.
int Percent(const WipeProgress& progress) {
    if (progress.Total <= 0 || progress.Passes <= 0) return 0;
    const std::int64_t whole = progress.Total * progress.Passes;
    const std::int64_t done = progress.Total * (progress.Pass - 1) + progress.Done;
    return static_cast<int>(done * kPercent / whole);
}

// A warm colour beside the blue icon, made to stand out from the tile.
QColor RingColour(const QPalette& palette) {
    return WithContrast(QColor(0xe6, 0x61, 0x00), palette.color(QPalette::Window),
                        palette.color(QPalette::WindowText), kLineContrast);
}

// `place` moved as little as needed to lie wholly in the screen's free area.
QPoint InsideScreen(QRect place) {
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return place.topLeft();
    const QRect free = screen->availableGeometry();
    place.moveLeft(std::clamp(place.left(), free.left(),
                              std::max(free.left(), free.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), free.top(),
                             std::max(free.top(), free.bottom() + 1 - place.height())));
    return place.topLeft();
}

// The tile to a screen reader: a button with a menu, named by its caption,
// whose press opens the menu; its description tells what it is doing.
class TileAccessible : public QAccessibleWidget {
  public:
    explicit TileAccessible(IconWindow* tile) : QAccessibleWidget(tile, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text t) const override {
        auto* tile = static_cast<IconWindow*>(widget());
        if (t == QAccessible::Name) return tile->Caption();
        if (t == QAccessible::Description) return tile->toolTip();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        auto* tile = static_cast<IconWindow*>(widget());
        if (action == pressAction()) {
            tile->ShowSystemMenu(tile->mapToGlobal(QPoint(0, tile->height())));
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
};

QAccessibleInterface* TileAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(IconWindow::staticMetaObject.className())) return nullptr;
    return new TileAccessible(static_cast<IconWindow*>(object));
}

}  // namespace

IconWindow::IconWindow(TWindow& window)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_window(window),
      m_caption(QString::fromStdString(window.Attr.Title)),
      m_menu(new QMenu(this)) {
    TWndClass windowClass;
    window.GetWindowClass(windowClass);
    m_iconPath = IconPath(QString::fromStdString(windowClass.Icon));
    setObjectName(QString::fromStdString(windowClass.ClassName));
    setWindowIcon(QIcon(RenderPicture(m_iconPath, kIconRect.size(), devicePixelRatioF())));
    setWindowTitle(m_caption);
    setToolTip(QString::fromUtf8(Tr(kIdleTip)));
    static const bool accessible = [] {
        QAccessible::installFactory(TileAccessibleFactory);
        return true;
    }();
    static_cast<void>(accessible);
    // Tall enough for the caption in the desktop's font.
    setFixedSize(kWidth,
                 std::max(kLeastHeight, kCaptionTop + fontMetrics().height() + 2 * kCaptionMargin));
    setFocusPolicy(Qt::StrongFocus);
    // Where the window asks to be, as long as all of it is on the screen.
    move(InsideScreen(QRect(QPoint(window.Attr.X, window.Attr.Y), size())));
    AddCommand(SC_MOVE, QString::fromUtf8(Tr("&Move")));
    QAction* close = AddCommand(SC_CLOSE, QString::fromUtf8(Tr("&Close")));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    addAction(close);
}

void IconWindow::AppendMenuItem(unsigned command, const QString& text) {
    AddCommand(command, text);
}

QAction* IconWindow::AddCommand(unsigned command, const QString& text) {
    QAction* action = m_menu->addAction(text);
    // After the menu has closed, so that what the command opens is not
    // nested in the menu's own handling.
    connect(action, &QAction::triggered, this, [this, command] {
        QMetaObject::invokeMethod(
            this, [this, command] { SysCommand(command); }, Qt::QueuedConnection);
    });
    return action;
}

// Move and Close are the window's own, carried out here; the window object
// is sent only the commands it appended, and leaves nothing of them to the
// system.
void IconWindow::SysCommand(unsigned command) {
    if (command == SC_MOVE) {
        BeginMove();
    } else if (command == SC_CLOSE) {
        close();
    } else {
        TMessage message{WM_SYSCOMMAND, command, 0};
        m_window.Dispatch(message);
    }
}

// Where the whole menu is on the screen, also where the compositor would not
// move it there itself.
void IconWindow::ShowSystemMenu(QPoint globalPosition) {
    m_menu->ensurePolished();
    m_menu->popup(InsideScreen(QRect(globalPosition, m_menu->sizeHint())));
}

// The compositor moves the window where it can (on Wayland only it can);
// elsewhere the window follows the mouse and the keys by hand.
void IconWindow::BeginMove() {
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    m_moving = true;
    m_moveStart = pos();
    m_grabOffset = rect().center();
    grabMouse(Qt::SizeAllCursor);
    grabKeyboard();
}

void IconWindow::EndMove(bool keep) {
    m_moving = false;
    releaseMouse();
    releaseKeyboard();
    if (!keep) move(m_moveStart);
}

void IconWindow::ShowProgress(const WipeProgress& progress) {
    m_progress = progress;
    std::string file = progress.FileName;
    if (!progress.Folder.empty()) {
        // TRANSLATORS: the folder, which of its files is wiped, how many it
        // holds, and that file's name.
        file = Formatted(Tr("%s, file %s of %s: %s"),
                         {progress.Folder, GroupedNumber(progress.FolderFile),
                          GroupedNumber(progress.FolderFiles), file});
    }
    // TRANSLATORS: the program's name, the file, which pass, how many passes,
    // and how much of the pass is done.
    const char* format = progress.FreeSpace ? Tr("%s: %s, pass %s of %s, %s%%")
                                            : Tr("%s: %s, pass %s of %s, %s%% of the file");
    ShowStatus(QString::fromStdString(
        Formatted(format, {m_caption.toStdString(), file, GroupedNumber(progress.Pass),
                           GroupedNumber(progress.Passes), GroupedNumber(Percent(progress))})));
}

void IconWindow::ClearProgress() {
    m_progress.reset();
    setWindowTitle(m_caption);
    setToolTip(QString::fromUtf8(Tr(kIdleTip)));
    update();
}

void IconWindow::ShowStatus(const QString& text) {
    setWindowTitle(text);
    setToolTip(text);
    update();
}

void IconWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    painter.fillRect(rect(), colors.color(QPalette::Window));
    painter.setPen(colors.color(QPalette::Mid));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.drawPixmap(kIconRect.topLeft(),
                       RenderPicture(m_iconPath, kIconRect.size(), devicePixelRatioF(), colors));
    const QRect caption(kCaptionMargin, kCaptionTop, width() - 2 * kCaptionMargin,
                        fontMetrics().height() + kCaptionMargin);
    painter.setPen(colors.color(QPalette::WindowText));
    if (m_progress) {
        const QRect ring = kIconRect.adjusted(-2, -2, 2, 2);
        painter.setPen(QPen(colors.color(QPalette::Mid), kRingWidth));
        painter.drawEllipse(ring);
        painter.setPen(QPen(RingColour(colors), kRingWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, kFullCircle / 4, -kFullCircle * Percent(*m_progress) / kPercent);
        painter.setPen(colors.color(QPalette::WindowText));
        // TRANSLATORS: how much of the pass is done, as in "35%".
        painter.drawText(
            caption, Qt::AlignCenter,
            QString::fromStdString(Formatted(Tr("%s%%"), {GroupedNumber(Percent(*m_progress))})));
    } else {
        painter.drawText(caption, Qt::AlignCenter, m_caption);
    }
    if (hasFocus()) {
        // Drawn whatever the style does with focus frames, which some draw
        // only after a key was pressed.
        painter.setPen(
            QPen(WithContrast(colors.color(QPalette::Highlight), colors.color(QPalette::Window),
                              colors.color(QPalette::WindowText), kLineContrast),
                 2, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}

void IconWindow::mousePressEvent(QMouseEvent* event) {
    if (m_moving) {
        EndMove(true);
    } else if (event->button() == Qt::RightButton) {
        ShowSystemMenu(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->globalPosition().toPoint();
        m_dragging = false;
    }
}

void IconWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->globalPosition().toPoint();
    if (m_moving || m_draggingByHand) {
        move(at - m_grabOffset);
        return;
    }
    if (m_dragging || (event->buttons() & Qt::LeftButton) == 0) return;
    if ((at - m_pressedAt).manhattanLength() < QApplication::startDragDistance()) return;
    m_dragging = true;
    m_grabOffset = m_pressedAt - pos();
    // The window manager moves it where it can; elsewhere it follows by hand.
    m_draggingByHand = !windowHandle()->startSystemMove();
}

void IconWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (!m_dragging && !m_moving) ShowSystemMenu(mapToGlobal(QPoint(0, height())));
    m_dragging = false;
    m_draggingByHand = false;
}

void IconWindow::keyPressEvent(QKeyEvent* event) {
    if (m_moving) {
        switch (event->key()) {
            case Qt::Key_Left:
                move(pos() + QPoint(-kMoveStep, 0));
                break;
            case Qt::Key_Right:
                move(pos() + QPoint(kMoveStep, 0));
                break;
            case Qt::Key_Up:
                move(pos() + QPoint(0, -kMoveStep));
                break;
            case Qt::Key_Down:
                move(pos() + QPoint(0, kMoveStep));
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                EndMove(true);
                break;
            case Qt::Key_Escape:
                EndMove(false);
                break;
            default:
                break;
        }
        return;
    }
    // Alt+Space is the window manager's on most desktops; Shift+F10 and the
    // Menu key are what a keyboard user tries next.
    const bool altSpace = event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (altSpace || shiftF10 || event->key() == Qt::Key_Menu) {
        ShowSystemMenu(mapToGlobal(QPoint(0, height())));
        return;
    }
    QWidget::keyPressEvent(event);
}

// Files are taken as copies, so that no file manager deletes its originals
// after a move onto the icon.
void IconWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFiles(event->mimeData()).empty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void IconWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (files.empty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QMetaObject::invokeMethod(
        this, [this, files = std::move(files)] { emit FilesDropped(files); }, Qt::QueuedConnection);
}

void IconWindow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void IconWindow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void IconWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit CloseRequested();
}

}  // namespace blanqor
