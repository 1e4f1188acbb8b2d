// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's dialogs and its tile as PNG pictures, from the real
// widgets of a real run: files are given to the running program, which asks
// its questions about them; every question is answered No, so nothing is
// wiped. Used for the README and the AppStream description.
//
//   blanqor_screenshots [--scale F] [--font-size PT] [--dark] OUTDIR
//
// writes question.png, question-caution.png, folder-question.png,
// long-name-box.png (the box about a file that is gone, named by a long
// path), about.png, options.png and tile.png to OUTDIR. It runs headless unless QT_QPA_PLATFORM
// says otherwise. It ends with status 3 where every question would carry a caution (a temporary
// directory and OUTDIR in memory or on flash), so that the plain question cannot be drawn.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop_app.h"
#include "app/single_instance.h"
#include "app/user_language.h"
#include "core/storage_caution.h"
#include "gui/desktop_dialog.h"
#include "os/posix_file_system.h"

namespace blanqor {
namespace {

constexpr int kTickMs = 10;
constexpr int kTimeoutMs = 30000;
constexpr int kEveryPlaceCautioned = 3;

struct Look {
    double Scale = 1;
    double FontSize = 0;  // 0: the desktop's
    bool Dark = false;
    std::string Language;  // empty: the environment's
    QString OutDir;
};

// The options, or nullopt (with the reason on stderr) when they make no sense.
// Reads the scale before the application object exists, since Qt takes it
// from the environment only then.
std::optional<Look> ParseLook(int argc, char** argv) {
    Look look;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--scale" && hasValue) {
            look.Scale = std::atof(argv[++i]);
        } else if (argument == "--font-size" && hasValue) {
            look.FontSize = std::atof(argv[++i]);
        } else if (argument == "--dark") {
            look.Dark = true;
        } else if (argument == "--language" && hasValue) {
            look.Language = argv[++i];
        } else if (!argument.starts_with("-") && look.OutDir.isEmpty()) {
            look.OutDir = QString::fromStdString(argument);
        } else {
            look.OutDir.clear();
            break;
        }
    }
    if (look.OutDir.isEmpty() || look.Scale <= 0 || look.FontSize < 0) {
        std::fprintf(
            stderr,
            "usage: blanqor_screenshots [--scale F] [--font-size PT] [--dark] [--language LL] "
            "OUTDIR\n");
        return std::nullopt;
    }
    return look;
}

QPalette DarkPalette() {
    QPalette palette;
    const QColor window(45, 45, 48), base(30, 30, 32), text(232, 232, 232);
    const QColor disabled(130, 130, 130), highlight(61, 142, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, window.lighter(160));
    palette.setColor(QPalette::Midlight, window.lighter(130));
    palette.setColor(QPalette::Mid, window.lighter(115));
    palette.setColor(QPalette::Dark, base.darker(130));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight.lighter(120));
    palette.setColor(QPalette::PlaceholderText, disabled);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    return palette;
}

void ApplyLook(const Look& look) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    if (look.Dark) QApplication::setPalette(DarkPalette());
    if (look.FontSize > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(look.FontSize);
        QApplication::setFont(font);
    }
}

// Whether the program would add a caution under its question about `path`.
bool HasCaution(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool caution = !CautionLines(ClassifyStorage(fd)).empty();
    close(fd);
    return caution;
}

// A directory made for the pictures' files under `parent`, removed with all
// it holds when done.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& parent) {
        std::string name = parent + "/blanqor-screenshots-XXXXXX";
        if (mkdtemp(name.data()) != nullptr) m_path = name;
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }

    bool Made() const { return !m_path.empty(); }
    // Writes a small file `name` and answers its path.
    std::string File(const std::string& name) const {
        std::string path = m_path + "/" + name;
        std::ofstream(path) << "The quarterly figures, not for the public.\n";
        return path;
    }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

// A directory for the plain question's file, where the program adds no
// caution: under the first of `parents` that gives one, since a temporary
// directory in memory (a tmpfs /tmp) always carries a caution. Null where
// every one does.
std::unique_ptr<ScratchDir> PlainScratch(const QStringList& parents) {
    for (const QString& parent : parents) {
        auto scratch = std::make_unique<ScratchDir>(parent.toStdString());
        if (scratch->Made() && !HasCaution(scratch->File("report.doc"))) return scratch;
    }
    return nullptr;
}

// Saves each dialog that comes up, in turn, under the next of `names`, and
// then dismisses it as Escape would. It acts from a timer, so it also acts
// inside the modal loops that the dialogs run.
class DialogCamera : public QObject {
  public:
    DialogCamera(QString outDir, std::deque<QString> names)
        : m_outDir(std::move(outDir)), m_names(std::move(names)) {
        connect(&m_timer, &QTimer::timeout, this, &DialogCamera::Tick);
        m_timer.start(kTickMs);
    }

    bool Done() const { return m_names.empty(); }
    bool Failed() const { return m_failed; }

  private:
    void Tick() {
        if (m_names.empty()) return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog == nullptr || !dialog->isActiveWindow()) continue;
            const QString path = QDir(m_outDir).filePath(m_names.front());
            m_names.pop_front();
            if (!dialog->grab().save(path)) {
                std::fprintf(stderr, "blanqor_screenshots: cannot write %s\n", qPrintable(path));
                m_failed = true;
            }
            dialog->reject();
            return;
        }
    }

    QString m_outDir;
    std::deque<QString> m_names;
    QTimer m_timer;
    bool m_failed = false;
};

// Runs the event loop until `app` has dealt with every file given to it.
bool WaitUntilIdle(DesktopApp& app) {
    QEventLoop loop;
    QObject::connect(&app, &DesktopApp::Idle, &loop, [&loop] { loop.exit(0); });
    QTimer::singleShot(kTimeoutMs, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

// The question about a file where no caution applies, then about one where
// one does (a file in memory, else a file with a second name).
bool DrawQuestions(DesktopApp& app, const ScratchDir& plain) {
    app.Wipe({plain.File("report.doc")});
    if (!WaitUntilIdle(app)) return false;

    ScratchDir memory("/dev/shm");
    std::string cautioned = memory.Made() ? memory.File("notes.txt") : "";
    if (cautioned.empty() || !HasCaution(cautioned)) {
        cautioned = plain.File("notes.txt");
        if (link(cautioned.c_str(), (plain.Path() + "/notes copy.txt").c_str()) != 0) return false;
    }
    app.Wipe({cautioned});
    return WaitUntilIdle(app);
}

// The question about a folder that holds two files, a link and a FIFO, which
// its walk leaves, then the box about a file with a long name that is gone.
bool DrawFolderAndBox(DesktopApp& app, const ScratchDir& plain) {
    const std::string folder = plain.Path() + "/Quarterly reports";
    std::error_code failed;
    std::filesystem::create_directory(folder, failed);
    std::ofstream(folder + "/figures.ods") << "The quarterly figures.\n";
    std::ofstream(folder + "/notes.txt") << "Not for the public.\n";
    std::filesystem::create_symlink("notes.txt", folder + "/latest", failed);
    if (failed || mkfifo((folder + "/pipe").c_str(), 0600) != 0) return false;
    app.Wipe({folder});
    if (!WaitUntilIdle(app)) return false;
    app.Wipe({plain.Path() +
              "/Minutes of the meeting of the board of directors on the budget for the coming "
              "year with the corrected figures from every department and the notes of the "
              "chair and secretary, draft 7v1.odt"});
    return WaitUntilIdle(app);
}

// About, then Options, each dismissed once drawn.
void DrawMenuDialogs(DesktopApp& app) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        app.MainWindow().About();
        app.MainWindow().SetOptions();
        loop.quit();
    });
    loop.exec();
}

// The tile during the second pass of three, 40 % through.
bool DrawTile(DesktopApp& app, const QString& outDir) {
    app.Window().ShowProgress({"report.doc", 2, 3, 40, 100});
    const QString path = QDir(outDir).filePath("tile.png");
    const bool saved = app.Window().grab().save(path);
    if (!saved) std::fprintf(stderr, "blanqor_screenshots: cannot write %s\n", qPrintable(path));
    app.Window().ClearProgress();
    return saved;
}

int Run(const Look& look) {
    ApplyLook(look);
    if (!QDir().mkpath(look.OutDir)) {
        std::fprintf(stderr, "blanqor_screenshots: cannot make %s\n", qPrintable(look.OutDir));
        return 1;
    }
    const QString outDir = QDir(look.OutDir).absolutePath();
    // The program reads its settings from its current directory: a fresh
    // one gives every picture the settings it starts with.
    const std::unique_ptr<ScratchDir> plain = PlainScratch({QDir::tempPath(), outDir});
    if (!plain) {
        std::fprintf(stderr,
                     "blanqor_screenshots: every question about a file in %s or %s carries a "
                     "caution\n",
                     qPrintable(QDir::tempPath()), qPrintable(outDir));
        return kEveryPlaceCautioned;
    }
    if (chdir(plain->Path().c_str()) != 0) {
        std::fprintf(stderr, "blanqor_screenshots: cannot enter %s\n", plain->Path().c_str());
        return 1;
    }
    PosixFileSystem files;
    DesktopApp app(files);
    DialogCamera camera(outDir, {"question.png", "question-caution.png", "folder-question.png",
                                 "long-name-box.png", "about.png", "options.png"});
    app.Start();
    const bool questions = DrawQuestions(app, *plain) && DrawFolderAndBox(app, *plain);
    if (questions) DrawMenuDialogs(app);
    const bool tile = DrawTile(app, outDir);
    if (!questions || !camera.Done()) {
        std::fprintf(stderr, "blanqor_screenshots: not every dialog came up\n");
    }
    return questions && tile && camera.Done() && !camera.Failed() ? 0 : 1;
}

}  // namespace
}  // namespace blanqor

int main(int argc, char** argv) {
    const std::optional<blanqor::Look> look = blanqor::ParseLook(argc, argv);
    if (!look) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(look->Scale));
    if (!look->Language.empty()) qputenv("LANGUAGE", QByteArray::fromStdString(look->Language));
    blanqor::SpeakUserLanguage();
    blanqor::ProvideRuntimeDirectory();
    QApplication application(argc, argv);
    blanqor::FollowWritingDirection();
    return blanqor::Run(*look);
}
