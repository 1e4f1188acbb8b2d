// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "core/resources.h"
#include "core/win_const.h"
#include "desktop_api/translation.h"
#include "gui/box_texts.h"
#include "gui/desktop_dialog.h"
#include "gui/dialog_placement.h"
#include "gui/icon_window.h"
#include "gui/window_flags.h"

namespace blanqor {
namespace {

// Runs `work` on the thread of `context` and answers its result; a caller on
// another thread waits until it is done.
template <typename Work>
auto OnThreadOf(QObject* context, Work work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    if (QThread::currentThread() == context->thread()) return work();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            context, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

QMessageBox::Icon BoxIcon(unsigned style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

bool IsYesNo(unsigned style) {
    return (style & MB_TYPEMASK) == MB_YESNO;
}

int DismissedBoxAnswer(unsigned style) {
    return IsYesNo(style) ? IDNO : IDOK;
}

// The old texts break lines with a carriage return.
QString BoxText(const std::string& text) {
    QString result = QString::fromStdString(text);
    result.replace("\r\n", "\n");
    result.replace('\r', '\n');
    return result;
}

// The buttons in the words of the program's catalogue, the dialogs' own, with
// their keys.
void NameButtons(QMessageBox& box) {
    const std::array<std::pair<QMessageBox::StandardButton, const char*>, 3> kNames = {{
        {QMessageBox::Yes, TrMark("&Yes")},
        {QMessageBox::No, TrMark("&No")},
        {QMessageBox::Ok, TrMark("OK")},
    }};
    for (const auto& [which, text] : kNames) {
        if (QAbstractButton* button = box.button(which))
            button->setText(QString::fromUtf8(Tr(text)));
    }
}

// The file on one line, unless the text names it, and the system's reason,
// in the user's language, on the next. Plain text: a name cannot bring
// markup into the box.
QString TroubleText(const FileTrouble& trouble) {
    QStringList lines;
    if (trouble.Named.empty() && !trouble.Path.empty())
        lines += QString::fromStdString(trouble.Path);
    if (trouble.Err != 0) {
        char buffer[256];
        lines += QString::fromLocal8Bit(strerror_r(trouble.Err, buffer, sizeof buffer));
    }
    return lines.join('\n');
}

}  // namespace

HWnd QtShell::Attach(IconWindow* window) {
    m_window = window;
    return reinterpret_cast<HWnd>(window);
}

void QtShell::EndAll() {
    m_ending = true;
    const auto open = m_open;
    for (const Open& each : open) each.Dismiss();
}

int QtShell::MessageBox(HWnd owner, const std::string& text, const std::string& caption,
                        unsigned style) {
    const bool fromWipe = QThread::currentThread() != thread();
    return OnThreadOf(this, [&] { return ShowBox(owner, text, caption, style, {}, fromWipe); });
}

int QtShell::FileMessageBox(HWnd owner, const std::string& text, const std::string& caption,
                            unsigned style, const FileTrouble& trouble) {
    const bool fromWipe = QThread::currentThread() != thread();
    return OnThreadOf(this,
                      [&] { return ShowBox(owner, text, caption, style, trouble, fromWipe); });
}

void QtShell::MessageBeep(unsigned type) {
    OnThreadOf(this, [&] {
        if (m_ending) return;
        if (!m_sounds.Play(type)) QApplication::beep();
        emit Beeped(type);
    });
}

int QtShell::ExecDialog(TDialog& dialog) {
    const bool fromWipe = QThread::currentThread() != thread();
    return OnThreadOf(this, [&] { return ShowDialog(dialog, fromWipe); });
}

// The desktop's own chooser where the platform has one (the portal, GTK,
// KDE), Qt's otherwise. The path goes back as the bytes the filesystem
// names it by.
std::string QtShell::ChooseFolder(HWnd owner, const std::string& caption) {
    return OnThreadOf(this, [&] {
        if (m_ending) return std::string();
        const QString folder = QFileDialog::getExistingDirectory(
            WindowOf(owner), QString::fromStdString(caption), QDir::homePath());
        return folder.isEmpty() ? std::string() : QFile::encodeName(folder).toStdString();
    });
}

void QtShell::DragAcceptFiles(HWnd window, bool accept) {
    OnThreadOf(this, [&] {
        if (IconWindow* icon = WindowOf(window)) icon->setAcceptDrops(accept);
    });
}

// Every window has one system menu, known by the window's own handle. The
// program never takes back what it appended, so there is nothing to revert.
HMenu QtShell::GetSystemMenu(HWnd window, bool) {
    return OnThreadOf(this, [&] { return WindowOf(window) != nullptr ? window : HMenu{0}; });
}

void QtShell::AppendMenu(HMenu menu, unsigned flags, unsigned id, const std::string& text) {
    OnThreadOf(this, [&] {
        IconWindow* icon = WindowOf(menu);
        if (icon == nullptr) return;
        if ((flags & MF_SEPARATOR) != 0) {
            icon->AppendSeparator();
        } else {
            icon->AppendMenuItem(id, QString::fromStdString(text));
        }
    });
}

// The icon window carries out the system's own commands (Move, Close) without
// asking the window object, and the window object's commands are its own: no
// message it leaves to the system has anything left to do.
void QtShell::DefWindowProc(HWnd, const TMessage&) {}

int QtShell::ShowBox(HWnd owner, const std::string& text, const std::string& caption,
                     unsigned style, const FileTrouble& trouble, bool fromWipe) {
    if (m_ending) return DismissedBoxAnswer(style);
    QWidget* parent = ParentFor(owner, fromWipe);
    // A box without a caption of its own is titled with the program's name,
    // not Qt's name of the executable.
    QMessageBox box(BoxIcon(style), QString::fromStdString(caption.empty() ? kAppName : caption),
                    QString(),
                    IsYesNo(style) ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent,
                    FixedDialogFlags(true));
    box.setTextFormat(Qt::PlainText);
    SetBoxTexts(box,
                {.Text = BoxText(text),
                 .Detail = TroubleText(trouble),
                 .Named = QString::fromStdString(trouble.Named),
                 .Path = QString::fromStdString(trouble.Path)},
                ClientRoom(box, m_window));
    NameButtons(box);
    // Yes is the default wherever the theme puts it, as the question's is.
    if (IsYesNo(style)) box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(ModalityFor(parent, fromWipe));
    RunModal(box, fromWipe, [&box] { box.done(0); });
    if (!IsYesNo(style)) return IDOK;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? IDYES : IDNO;
}

int QtShell::ShowDialog(TDialog& dialog, bool fromWipe) {
    const std::optional<DialogTemplate> dialogTemplate = FindDialogTemplate(dialog.TemplateName);
    if (m_ending || !dialogTemplate) return IDCANCEL;
    QWidget* parent = ParentFor(dialog.Parent, fromWipe);
    DesktopDialog window(dialog, *dialogTemplate, parent);
    if (fromWipe && m_window != nullptr && !ProgramPlacesWindows()) {
        window.KeepButtonsOffCentre(m_window->size());
    }
    window.setWindowModality(ModalityFor(parent, fromWipe));
    dialog.Attach(window);
    const int result = RunModal(window, fromWipe, [&window] { window.EndDialog(IDCANCEL); });
    dialog.Detach();
    return result;
}

// A modal window blocks every window opened before it, not those after: what
// the wipe asks while a dialog of the desktop thread is open is modal too,
// so that it answers, and the dialog under it once it has gone.
// Otherwise what the wipe asks (the question above all) is modal to nothing,
// for the window manager too, on purpose: Qt marks a modal window
// _NET_WM_STATE_MODAL, and window managers then hand every focus meant for
// its transient parent, the tile, to it, so that while a question waits the
// tile's menu would not open from the keyboard, and a click on the tile
// would raise the question over it.
Qt::WindowModality QtShell::ModalityFor(const QWidget* parent, bool fromWipe) const {
    const auto anyOpen = [this](bool wipe) {
        return std::any_of(m_open.begin(), m_open.end(),
                           [wipe](const Open& open) { return open.FromWipe == wipe; });
    };
    if (fromWipe) return anyOpen(false) ? Qt::ApplicationModal : Qt::NonModal;
    return parent != nullptr && !anyOpen(true) ? Qt::WindowModal : Qt::ApplicationModal;
}

// Like QDialog::exec, but keeping the modality chosen for the dialog. What
// the desktop thread asks comes over the dialog it was asked from; what the
// wipe asks, beside the tile.
int QtShell::RunModal(QDialog& dialog, bool fromWipe, std::function<void()> dismiss) {
    new DialogPlacement(dialog, m_window, fromWipe ? nullptr : Innermost());
    m_open.push_back({&dialog, fromWipe, std::move(dismiss)});
    QEventLoop loop;
    connect(&dialog, &QDialog::finished, &loop, &QEventLoop::exit);
    dialog.show();
    loop.exec(QEventLoop::DialogExec);
    m_open.erase(std::find_if(m_open.begin(), m_open.end(),
                              [&dialog](const Open& open) { return open.Dialog == &dialog; }));
    // The window manager would give the focus to the owner, the tile; the
    // box or dialog still open beneath is what waits for the user.
    if (QDialog* beneath = Innermost()) beneath->activateWindow();
    return dialog.result();
}

// Where the window system places windows itself, it centres one on the
// window it is transient for: what the wipe asks would come over the tile,
// so it is made transient for no window there, and the window system
// places it as any new window, most of them clear of those on the screen.
QWidget* QtShell::ParentFor(HWnd owner, bool fromWipe) const {
    return fromWipe && !ProgramPlacesWindows() ? nullptr : WindowOf(owner);
}

IconWindow* QtShell::WindowOf(HWnd window) const {
    return window != kNoWindow && window == reinterpret_cast<HWnd>(m_window) ? m_window : nullptr;
}

}  // namespace blanqor
