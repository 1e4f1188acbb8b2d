// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/icon_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QSysInfo>
#include <QWindow>

#include "core/uri_list.h"
#include "gui/pictures.h"

namespace blanqor {
namespace {

constexpr QSize kWindowSize(96, 90);
constexpr QRect kIconRect(24, 8, 48, 48);
constexpr QRect kCaptionRect(4, 62, 88, 22);
constexpr int kRingWidth = 4;
constexpr int kMoveStep = 8;
constexpr int kPercent = 100;
constexpr int kFullCircle = 360 * 16;

std::vector<std::string> DroppedFiles(const QMimeData* data) {
    const QByteArray list = data->data("text/uri-list");
    return LocalFilePaths(std::string_view(list.constData(), static_cast<std::size_t>(list.size())),
                          QSysInfo::machineHostName().toStdString());
}

int Percent(const WipeProgress& progress) {
    if (progress.Total <= 0) return 0;
    return static_cast<int>(progress.Done * kPercent / progress.Total);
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
    setToolTip(tr("Drop files here to wipe them"));
    setFixedSize(kWindowSize);
    setFocusPolicy(Qt::StrongFocus);
    move(window.Attr.X, window.Attr.Y);
    AddCommand(SC_MOVE, tr("&Move"));
    QAction* close = AddCommand(SC_CLOSE, tr("&Close"));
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

void IconWindow::SysCommand(unsigned command) {
    TMessage message{WM_SYSCOMMAND, command, 0};
    m_window.Dispatch(message);
}

void IconWindow::ShowSystemMenu(QPoint globalPosition) {
    m_menu->popup(globalPosition);
}

void IconWindow::BeginMove() {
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
    ShowStatus(tr("%1: %2, pass %3 of %4, %5%")
                   .arg(m_caption, QString::fromStdString(progress.FileName))
                   .arg(progress.Pass)
                   .arg(progress.Passes)
                   .arg(Percent(progress)));
}

void IconWindow::ClearProgress() {
    m_progress.reset();
    setWindowTitle(m_caption);
    setToolTip(tr("Drop files here to wipe them"));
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
                       RenderPicture(m_iconPath, kIconRect.size(), devicePixelRatioF()));
    if (m_progress) {
        const QRect ring = kIconRect.adjusted(-2, -2, 2, 2);
        painter.setPen(QPen(QColor(0, 0, 0, 60), kRingWidth));
        painter.drawEllipse(ring);
        painter.setPen(
            QPen(colors.color(QPalette::Highlight), kRingWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, kFullCircle / 4, -kFullCircle * Percent(*m_progress) / kPercent);
    }
    painter.setPen(colors.color(QPalette::WindowText));
    painter.drawText(kCaptionRect, Qt::AlignCenter, m_caption);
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
    const bool altSpace = event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier;
    if (altSpace || event->key() == Qt::Key_Menu) {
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

void IconWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit CloseRequested();
}

}  // namespace blanqor
