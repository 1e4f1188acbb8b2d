// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the wipe of a filesystem's free space against the bare limit (dd
// past the page cache into one file until the disk is full, sync, rm) and
// against the peers where they are installed (sfill -l -l of secure-delete,
// bleachbit --wipe-free-space), one pass each, in turn, on the filesystem
// of DIR; prints a Markdown table: time, speed, the ratio to the limit in
// the same round, how long the disk stayed full and the peak memory.
//
//   free_space_bench [--runs N] [--without PROGRAM] DIR
//
// --without leaves a peer out (sfill takes minutes per gigabyte).
//
// Every contender runs as a child process in DIR. How long the disk stays
// full is seen the same way for every one: the free space that an ordinary
// user may have is polled every few milliseconds, from the first time it is
// below 8 MiB to the last (dd stops at the first 4 MiB write refused, so
// up to that much stays free after it). Blanqor's own wipe runs through this binary
// (--fill), on its main window with every question answered Yes.
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "os/posix_file_system.h"
#include "support/child_process.h"
#include "support/scripted_shell.h"

namespace {

using blanqor::test::ChildExit;
using blanqor::test::ChildProcess;
using blanqor::test::FindTool;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint64_t kFullBelow = std::uint64_t{8} << 20;
constexpr const char* kLimit = "limit: dd oflag=direct bs=4M + sync + rm";

std::uint64_t Available(const std::string& dir) {
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) return 0;
    return std::uint64_t{fs.f_bavail} * fs.f_frsize;
}

// Watches the free space of `dir` on a thread of its own while it lives.
class FullWatch {
  public:
    explicit FullWatch(std::string dir) : m_dir(std::move(dir)), m_thread([this] { Watch(); }) {}
    FullWatch(const FullWatch&) = delete;
    FullWatch& operator=(const FullWatch&) = delete;
    ~FullWatch() { Stop(); }

    // Seconds from the first reading of a full disk to the last one.
    double Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (!m_first) return 0;
        return std::chrono::duration<double>(*m_last - *m_first).count();
    }

  private:
    void Watch() {
        while (!m_stop) {
            if (Available(m_dir) < kFullBelow) {
                const Clock::time_point now = Clock::now();
                if (!m_first) m_first = now;
                m_last = now;
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
    }

    std::string m_dir;
    std::atomic<bool> m_stop = false;
    std::optional<Clock::time_point> m_first;
    std::optional<Clock::time_point> m_last;
    std::thread m_thread;
};

struct Contender {
    std::string Name;
    std::vector<std::string> Argv;  // run with sh -c when it is one string
};

struct Figures {
    double Seconds = 0;
    double FullSeconds = 0;
    long PeakKiB = 0;
    std::uint64_t Bytes = 0;
};

Figures Measure(const Contender& contender, const std::string& dir) {
    const std::uint64_t before = Available(dir);
    FullWatch watch(dir);
    ChildProcess child(contender.Argv, {.Cwd = dir, .DiscardOutput = true});
    const ChildExit exit = child.Wait(milliseconds(3'600'000));
    Figures figures{exit.Seconds, watch.Stop(), exit.PeakResidentKiB, before};
    if (exit.TimedOut || exit.Signal != 0) {
        std::fprintf(stderr, "%s: %s\n", contender.Name.c_str(), exit.Describe().c_str());
    }
    return figures;
}

std::vector<Contender> Contenders(const char* self, const std::string& dir,
                                  const std::vector<std::string>& without) {
    const auto wanted = [&without](const std::string& program) {
        return std::find(without.begin(), without.end(), program) == without.end();
    };
    std::vector<Contender> all = {
        {kLimit,
         {"sh", "-c",
          "dd if=/dev/zero of=bench-fill bs=4M oflag=direct 2>/dev/null; sync; rm -f bench-fill"}},
        {"Blanqor, one pass", {self, "--fill", dir}},
    };
    if (const std::string sfill = FindTool("sfill"); !sfill.empty() && wanted("sfill")) {
        all.push_back({"sfill -l -l", {sfill, "-l", "-l", dir}});
    }
    if (const std::string bleachbit = FindTool("bleachbit");
        !bleachbit.empty() && wanted("bleachbit")) {
        all.push_back({"bleachbit --wipe-free-space", {bleachbit, "--wipe-free-space", dir}});
    }
    return all;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int Bench(const char* self, const std::string& dir, int runs,
          const std::vector<std::string>& without) {
    const std::vector<Contender> contenders = Contenders(self, dir, without);
    std::map<std::string, std::vector<Figures>> figures;
    std::map<std::string, std::vector<double>> ratios;
    for (int round = 0; round < runs; ++round) {
        double limit = 0;
        for (const Contender& contender : contenders) {
            ::sync();
            const Figures f = Measure(contender, dir);
            figures[contender.Name].push_back(f);
            if (contender.Name == kLimit) limit = f.Seconds;
            if (limit > 0) ratios[contender.Name].push_back(limit / f.Seconds);
            std::fprintf(stderr, "round %d: %s %.2f s, full for %.3f s\n", round + 1,
                         contender.Name.c_str(), f.Seconds, f.FullSeconds);
        }
    }
    std::printf("Free space of %s, %.1f GiB free, median of %d rounds\n\n", dir.c_str(),
                static_cast<double>(figures[kLimit].front().Bytes) / (1 << 30), runs);
    std::printf("| contender | seconds | MiB/s | speed vs limit | disk full for | peak memory |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Contender& contender : contenders) {
        std::vector<double> seconds, full, speed;
        long peak = 0;
        for (const Figures& f : figures[contender.Name]) {
            seconds.push_back(f.Seconds);
            full.push_back(f.FullSeconds);
            speed.push_back(static_cast<double>(f.Bytes) / (1 << 20) / f.Seconds);
            peak = std::max(peak, f.PeakKiB);
        }
        std::printf("| %s | %.2f | %.0f | %.2f× | %.3f s | %.1f MiB |\n", contender.Name.c_str(),
                    Median(seconds), Median(speed), Median(ratios[contender.Name]), Median(full),
                    static_cast<double>(peak) / 1024);
    }
    return 0;
}

// Blanqor's wipe of the free space, one pass, as from its system menu.
int Fill(const std::string& dir) {
    blanqor::test::ScriptedShell shell;
    shell.WhenUnscripted = [](const std::string&) { return std::optional<int>(blanqor::IDYES); };
    shell.OnBox = [](const blanqor::test::BoxCall& box) {
        std::fprintf(stderr, "%s\n", box.Text.c_str());
    };
    blanqor::PosixFileSystem files;
    blanqor::TWipeWnd window(blanqor::kAppName, shell, files);
    window.SecureWipe = false;
    window.Mute = true;
    window.WipeFreeSpace({blanqor::TakeDrop(files, {dir}).Files.front()});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 1;
    std::vector<std::string> without;
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "--fill") return Fill(argv[i + 1]);
    for (; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--without") {
            without.emplace_back(argv[i + 1]);
        } else {
            break;
        }
    }
    if (i + 1 != argc) {
        std::fputs("usage: free_space_bench [--runs N] [--without PROGRAM] DIR\n", stderr);
        return 2;
    }
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    return Bench(self, argv[i], runs, without);
}
