// SPDX-License-Identifier: GPL-3.0-or-later
// Where the real program's boxes and dialogs come on a real window manager
// (openbox on Xvfb): never over the tile, whose centre a habitual click
// aims at, and wholly inside the screen; the tile's menu answers while a
// question is open. Each tells the window manager it has a fixed size and
// neither minimise nor maximise.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "screen_shot.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace blanqor::test {
namespace {

using namespace std::chrono_literals;

constexpr ScreenArea kScreen{0, 0, 1024, 768};
const std::string kSecret = "the quarterly figures\n";
// How far from the tile a window beside it may stand: the gap the program
// keeps, and the room it keeps for a frame larger than openbox's.
constexpr int kBeside = 48;

bool Meet(const ScreenArea& a, const ScreenArea& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height &&
           b.Y < a.Y + a.Height;
}

bool Inside(const ScreenArea& inner, const ScreenArea& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y &&
           inner.X + inner.Width <= outer.X + outer.Width &&
           inner.Y + inner.Height <= outer.Y + outer.Height;
}

// The room between two rectangles that do not meet, along the axis that
// parts them most.
int Apart(const ScreenArea& a, const ScreenArea& b) {
    const int across = std::max(a.X - (b.X + b.Width), b.X - (a.X + a.Width));
    const int down = std::max(a.Y - (b.Y + b.Height), b.Y - (a.Y + a.Height));
    return std::max({across, down, 0});
}

std::string Describe(const ScreenArea& area) {
    std::ostringstream text;
    text << area.Width << "x" << area.Height << " at (" << area.X << ", " << area.Y << ")";
    return text.str();
}

// The rectangle of `window` with the frame the window manager drew round it.
std::optional<ScreenArea> Framed(const XSession& session, const std::string& window) {
    std::optional<ScreenArea> area = Geometry(session, window);
    if (!area) return std::nullopt;
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    const std::string extents =
        Capture({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, session.Environment()).value_or("");
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::size_t equals = extents.find('=');
    if (equals != std::string::npos) {
        std::istringstream numbers(extents.substr(equals + 1));
        char comma = 0;
        numbers >> left >> comma >> right >> comma >> top >> comma >> bottom;
    }
    return ScreenArea{area->X - left, area->Y - top, area->Width + left + right,
                      area->Height + top + bottom};
}

// The real program, alone on a display of its own. With `fileSizeLimit`, it
// may write no byte of a file from that offset on (RLIMIT_FSIZE), so that
// each such write fails as a write to a full disk does.
class Program {
  public:
    explicit Program(const XSession& session, std::optional<rlim_t> fileSizeLimit = {})
        : m_session(session) {
        const std::string run = m_dir / "run";
        mkdir(run.c_str(), 0700);
        m_environment = session.Environment({
            "HOME=" + (m_dir / "home"),
            "XDG_CONFIG_HOME=" + (m_dir / "home/.config"),
            "XDG_DATA_HOME=" + (m_dir / "home/.local/share"),
            "XDG_CACHE_HOME=" + (m_dir / "home/.cache"),
            "XDG_RUNTIME_DIR=" + run,
        });
        const auto limit = [fileSizeLimit]() -> std::string {
            if (!fileSizeLimit) return {};
            // Told by EFBIG rather than ended by SIGXFSZ.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit bytes{*fileSizeLimit, *fileSizeLimit};
            return setrlimit(RLIMIT_FSIZE, &bytes) == 0 ? "" : "setrlimit failed";
        };
        m_program.emplace(std::vector<std::string>{BLANQOR_PROGRAM},
                          ChildSetup{.Cwd = m_dir.Path(),
                                     .Environment = m_environment,
                                     .DiscardOutput = true,
                                     .BeforeExec = limit});
        m_tile = session.WaitForWindow("^Blanqor$", 20s);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (m_program) m_program->End(5s);
    }

    const std::string& Tile() const { return m_tile; }
    std::string File(const std::string& name, const std::string& content = kSecret) const {
        WriteFile(m_dir / name, content);
        return m_dir / name;
    }
    // Where a file named `name` would be; none is there.
    std::string Missing(const std::string& name) const { return m_dir / name; }
    // Hands `path` over to the running program, as a file manager's entry does.
    bool HandOver(const std::string& path) const {
        ChildProcess later({BLANQOR_PROGRAM, "--", path},
                           {.Cwd = m_dir.Path(), .Environment = m_environment});
        return later.Wait(20s).Succeeded();
    }
    // The next window of the program other than the tile and `except`.
    std::string WaitForDialog(const std::vector<std::string>& except = {}) const {
        std::vector<std::string> others = except;
        others.push_back(m_tile);
        return m_session.WaitForWindow("^(Blanqor|Validator)", 20s, others);
    }
    bool Gone(const std::string& window) const {
        for (int i = 0; i < 200; ++i) {
            const std::vector<std::string> open = m_session.Windows("^(Blanqor|Validator)");
            if (std::find(open.begin(), open.end(), window) == open.end()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

  private:
    const XSession& m_session;
    TempDir m_dir;
    std::vector<std::string> m_environment;
    std::optional<ChildProcess> m_program;
    std::string m_tile;
};

// Checks that `window` lies wholly on the screen and clear of the tile.
void ExpectClearOfTile(const XSession& session, const std::string& window, const std::string& tile,
                       const std::string& what) {
    const std::optional<ScreenArea> tileArea = Geometry(session, tile);
    const std::optional<ScreenArea> area = Framed(session, window);
    ASSERT_TRUE(tileArea && area) << what;
    EXPECT_FALSE(Meet(*area, *tileArea))
        << what << " " << Describe(*area) << " covers the tile " << Describe(*tileArea);
    EXPECT_TRUE(Inside(*area, kScreen)) << what << " " << Describe(*area) << " leaves the screen";
}

// Checks that `window` comes beside the tile: clear of it, on the screen,
// and close by, not where the window system would have put it.
void ExpectBesideTile(const XSession& session, const std::string& window, const std::string& tile,
                      const std::string& what) {
    ExpectClearOfTile(session, window, tile, what);
    const std::optional<ScreenArea> tileArea = Geometry(session, tile);
    const std::optional<ScreenArea> area = Framed(session, window);
    ASSERT_TRUE(tileArea && area) << what;
    EXPECT_LE(Apart(*area, *tileArea), kBeside)
        << what << " " << Describe(*area) << " is far from the tile " << Describe(*tileArea);
}

// What `property` of `window` reads, as xprop prints it.
std::string Property(const XSession& session, const std::string& window,
                     const std::string& property) {
    return Capture({"xprop", "-id", window, property}, session.Environment()).value_or("");
}

// Checks that the window manager is told `window` is of fixed size and has
// neither minimise nor maximise (_MOTIF_WM_HINTS: the functions it offers
// and the buttons drawn), and that openbox offers no maximising or sizing.
// Openbox keeps minimising for every dialog whatever the hints say (it
// minimises the tile with it), so its minimise is not asked about.
void ExpectFixedWithoutMinimiseOrMaximise(const XSession& session, const std::string& window,
                                          const std::string& what) {
    constexpr unsigned long kFunctionsGiven = 1, kDecorationsGiven = 2;
    constexpr unsigned long kMinimiseFunction = 8, kMaximiseFunction = 16;
    constexpr unsigned long kMinimiseButton = 32, kMaximiseButton = 64;
    const std::string motif = Property(session, window, "_MOTIF_WM_HINTS");
    unsigned long flags = 0, functions = 0, decorations = 0;
    if (const std::size_t equals = motif.find('='); equals != std::string::npos) {
        std::istringstream numbers(motif.substr(equals + 1));
        char comma = 0;
        numbers >> std::hex >> flags >> comma >> functions >> comma >> decorations;
    }
    EXPECT_NE(flags & kFunctionsGiven, 0U) << what << " leaves the window manager all: " << motif;
    EXPECT_EQ(functions & (kMinimiseFunction | kMaximiseFunction), 0U) << what << ": " << motif;
    if ((flags & kDecorationsGiven) != 0) {
        EXPECT_EQ(decorations & (kMinimiseButton | kMaximiseButton), 0U) << what << ": " << motif;
    }
    const std::string allowed = Property(session, window, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"}) {
        EXPECT_EQ(allowed.find(action), std::string::npos) << what << ": " << allowed;
    }
    const std::string sizes = Property(session, window, "WM_NORMAL_HINTS");
    const auto size = [&sizes](const std::string& which) {
        const std::size_t at = sizes.find("program specified " + which + " size: ");
        return at == std::string::npos
                   ? std::string("none")
                   : sizes.substr(at + which.size() + 25,
                                  sizes.find('\n', at) - at - which.size() - 25);
    };
    EXPECT_NE(size("minimum"), "none") << what << ": " << sizes;
    EXPECT_EQ(size("minimum"), size("maximum")) << what << ": " << sizes;
}

struct TilePlace {
    const char* Name;
    int X;
    int Y;
};

class QuestionPlace : public ::testing::TestWithParam<TilePlace> {
  protected:
    void SetUp() override {
        if (!session.SkipReason().empty()) GTEST_SKIP() << session.SkipReason();
    }
    XSession session;
};

// Wherever the tile stands, the question about a handed-over file comes
// beside it, and the answer decides.
TEST_P(QuestionPlace, TheQuestionComesBesideTheTile) {
    Program program(session);
    ASSERT_FALSE(program.Tile().empty()) << "the program showed no tile";
    ASSERT_TRUE(session.Xdotool({"windowmove", "--sync", program.Tile(),
                                 std::to_string(GetParam().X), std::to_string(GetParam().Y)}));
    const std::string file = program.File("report.txt");
    ASSERT_TRUE(program.HandOver(file));
    const std::string question = program.WaitForDialog();
    ASSERT_FALSE(question.empty()) << "no question came";
    ExpectClearOfTile(session, question, program.Tile(), "the question");
    ExpectFixedWithoutMinimiseOrMaximise(session, question, "the question");
    ASSERT_TRUE(session.Activate(question));
    ASSERT_TRUE(session.Key({"alt+n"}));
    EXPECT_TRUE(program.Gone(question));
    EXPECT_EQ(ReadFile(file), kSecret);
}

INSTANTIATE_TEST_SUITE_P(
    Openbox, QuestionPlace,
    ::testing::Values(TilePlace{"WhereItStarts", 10, 400}, TilePlace{"TopLeft", 0, 0},
                      TilePlace{"RightEdge", 928, 300}, TilePlace{"BottomRight", 928, 678},
                      TilePlace{"Centre", 464, 339}, TilePlace{"TopCentre", 464, 0}),
    RowName());

class DialogPlace : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!session.SkipReason().empty()) GTEST_SKIP() << session.SkipReason();
    }
    // Clicks `button` (1 left, 3 right) at the centre of `window`.
    bool ClickCentre(const std::string& window, const char* button) const {
        const std::optional<ScreenArea> area = Geometry(session, window);
        return area &&
               session.Xdotool({"mousemove", "--sync", std::to_string(area->CentreX()),
                                std::to_string(area->CentreY())}) &&
               session.Xdotool({"click", button});
    }
    bool Closes(const std::string& window) const {
        for (int i = 0; i < 200; ++i) {
            const std::vector<std::string> open = session.Windows(".*");
            if (std::find(open.begin(), open.end(), window) == open.end()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    XSession session;
};

// A click at the tile's centre while a question is open opens the tile's
// menu, left or right; Escape closes the menu and leaves the question open.
TEST_F(DialogPlace, TheTilesMenuAnswersWhileAQuestionIsOpen) {
    Program program(session);
    ASSERT_FALSE(program.Tile().empty()) << "the program showed no tile";
    const std::string file = program.File("report.txt");
    ASSERT_TRUE(program.HandOver(file));
    const std::string question = program.WaitForDialog();
    ASSERT_FALSE(question.empty()) << "no question came";
    for (const char* button : {"1", "3"}) {
        const std::vector<std::string> before = session.Windows(".*");
        ASSERT_TRUE(ClickCentre(program.Tile(), button));
        const std::string menu = session.WaitForWindow(".*", 10s, before);
        ASSERT_FALSE(menu.empty()) << "button " << button << " opened no menu";
        ASSERT_TRUE(session.Key({"Escape"}));
        EXPECT_TRUE(Closes(menu)) << "the menu stayed open";
        EXPECT_FALSE(session.Windows("^Blanqor $").empty()) << "the question was answered";
    }
    EXPECT_EQ(ReadFile(file), kSecret);
    ASSERT_TRUE(session.Activate(question));
    ASSERT_TRUE(session.Key({"alt+n"}));
    EXPECT_TRUE(program.Gone(question));
}

// About and Options, opened from the tile's menu, come beside the tile; the
// range box that Options raises comes over Options, still clear of the tile.
TEST_F(DialogPlace, AboutOptionsAndTheRangeBoxStayClearOfTheTile) {
    Program program(session);
    ASSERT_FALSE(program.Tile().empty()) << "the program showed no tile";
    ASSERT_TRUE(session.Activate(program.Tile()));
    // The menu: Move, Close, a separator, About, Options, Wipe Free Space.
    ASSERT_TRUE(session.Key({"Menu", "Up", "Up", "Up", "Return"}));
    const std::string about = program.WaitForDialog();
    ASSERT_FALSE(about.empty()) << "About did not open";
    ExpectClearOfTile(session, about, program.Tile(), "About");
    ExpectFixedWithoutMinimiseOrMaximise(session, about, "About");
    ASSERT_TRUE(session.Key({"Return"}));
    ASSERT_TRUE(program.Gone(about));

    ASSERT_TRUE(session.Activate(program.Tile()));
    ASSERT_TRUE(session.Key({"Menu", "Up", "Up", "Return"}));
    const std::string options = program.WaitForDialog();
    ASSERT_FALSE(options.empty()) << "Options did not open";
    ExpectClearOfTile(session, options, program.Tile(), "Options");
    ExpectFixedWithoutMinimiseOrMaximise(session, options, "Options");
    ASSERT_TRUE(session.Activate(options));
    ASSERT_TRUE(session.Key({"alt+c", "BackSpace", "0", "Return"}));
    const std::string range = program.WaitForDialog({options});
    ASSERT_FALSE(range.empty()) << "the range box did not come";
    ExpectClearOfTile(session, range, program.Tile(), "the range box");
    ExpectFixedWithoutMinimiseOrMaximise(session, range, "the range box");
    const std::optional<ScreenArea> optionsArea = Framed(session, options);
    const std::optional<ScreenArea> rangeArea = Framed(session, range);
    ASSERT_TRUE(optionsArea && rangeArea);
    EXPECT_TRUE(Meet(*rangeArea, *optionsArea))
        << "the range box " << Describe(*rangeArea) << " is away from Options "
        << Describe(*optionsArea);
    ASSERT_TRUE(session.Key({"Return"}));
    ASSERT_TRUE(program.Gone(range));
    ASSERT_TRUE(session.Activate(options));
    ASSERT_TRUE(session.Key({"Escape"}));
    EXPECT_TRUE(program.Gone(options));
}

// The boxes the wipe shows on its own, with no dialog open to cause them,
// come beside the tile: a stream that cannot be opened (the file is gone),
// and a failed write (the program may write no further into the file) with
// the question whether to go on after it.
TEST_F(DialogPlace, TheStreamBoxesComeBesideTheTile) {
    constexpr rlim_t kWritable = 1 << 20;
    Program program(session, kWritable);
    ASSERT_FALSE(program.Tile().empty()) << "the program showed no tile";
    ASSERT_TRUE(session.Xdotool({"windowmove", "--sync", program.Tile(), "464", "339"}));

    ASSERT_TRUE(program.HandOver(program.Missing("gone.txt")));
    const std::string cannotOpen = program.WaitForDialog();
    ASSERT_FALSE(cannotOpen.empty()) << "no box told of the file that is gone";
    ExpectBesideTile(session, cannotOpen, program.Tile(), "the box of a stream not opened");
    ExpectFixedWithoutMinimiseOrMaximise(session, cannotOpen, "the box of a stream not opened");
    ASSERT_TRUE(session.Activate(cannotOpen));
    ASSERT_TRUE(session.Key({"Return"}));
    ASSERT_TRUE(program.Gone(cannotOpen));

    const std::string file = program.File("large.bin", std::string(4 * kWritable, 'x'));
    ASSERT_TRUE(program.HandOver(file));
    const std::string question = program.WaitForDialog();
    ASSERT_FALSE(question.empty()) << "no question came";
    ASSERT_TRUE(session.Activate(question));
    ASSERT_TRUE(session.Key({"Return"}));  // Yes
    ASSERT_TRUE(program.Gone(question));
    const std::string writeFailed = program.WaitForDialog();
    ASSERT_FALSE(writeFailed.empty()) << "no box told of the failed write";
    ExpectBesideTile(session, writeFailed, program.Tile(), "the box of a failed write");
    ExpectFixedWithoutMinimiseOrMaximise(session, writeFailed, "the box of a failed write");
    ASSERT_TRUE(session.Activate(writeFailed));
    ASSERT_TRUE(session.Key({"Return"}));
    ASSERT_TRUE(program.Gone(writeFailed));
    const std::string goOn = program.WaitForDialog();
    ASSERT_FALSE(goOn.empty()) << "no question whether to go on came";
    ExpectBesideTile(session, goOn, program.Tile(), "the question whether to go on");
    ExpectFixedWithoutMinimiseOrMaximise(session, goOn, "the question whether to go on");
}

}  // namespace
}  // namespace blanqor::test
