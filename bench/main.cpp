// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the program's wipe against shred, dd and the disk's own limits on
// one filesystem, with the page cache warm and cold, and the program's start
// and the answering of its window; prints the figures as Markdown tables.
//
//   blanqor_bench [--smallest] [--sizes 64M,1G] [--runs N] [--files 1000,10000]
//                 [--memory-files 20000,100000] [--idle SECONDS] [--probe COUNTxSIZE]
//                 [--candidate NAME=PROGRAM] DIR
//
// --candidate adds the wipe of another build of this benchmark (its path) as
// rows of their own, so that two ways of writing are measured side by side.
//
// Every contender runs as a child process on freshly created files of real
// data, in turn with the others, so that a noisy machine shows as spread.
// The program's own wipe runs through this same binary (--wipe), as one drop
// on its main window; start and menu run the real program (blanqor_gui_probe).
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "limit_writer.h"
#include "real_program.h"
#include "scratch.h"
#include "small_file_limit.h"
#include "support/child_process.h"
#include "support/x_session.h"
#include "table.h"
#include "wipe_run.h"

namespace blanqor::bench {
namespace {

using test::ChildExit;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kKiB = 1 << 10;
constexpr std::uint16_t kSmallBuffer = 4 * 1024;
constexpr std::uint16_t kLargeBuffer = 63 * 1024;
// Where a wiping child leaves the time of its passes alone, in its directory.
constexpr const char* kPassSecondsFile = "pass-seconds";
constexpr const char* kMenuLatencyFile = "menu-latency";
// The list of paths for a drop too long for a command line.
constexpr const char* kPathListFile = "paths";
constexpr const char* kAnchor = "dd bs=1M + rm";
constexpr const char* kDirectLimit = "limit: dd oflag=direct bs=4M";
constexpr const char* kBufferedLimit = "limit: buffered, early writeback";
// The same limits doing what a wipe does besides: a sync per pass, then rm.
constexpr const char* kDirectLimitRm = "limit: dd oflag=direct bs=4M + rm";
constexpr const char* kBufferedLimitRm = "limit: buffered, early writeback + rm";
constexpr const char* kFolder = "folder";
constexpr const char* kRealProgram = "blanqor program, files on its command line";
constexpr const char* kRealHandOver = "blanqor program, files handed over to it running";
// The same durable steps as the program's for each small file, at the
// number of threads that did best on this machine.
constexpr const char* kSmallFileLimit = "limit: same work for small files";
// The numbers of threads the small-file limit is tried with: well past
// the files Blanqor has in flight, so that the limit is never held back
// where the disk gains from more syncs at once.
constexpr std::array kLimitThreads = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};

volatile std::sig_atomic_t g_interrupted = 0;
// The running contender's process group, which a stop of the bench stops
// too: a contender runs in a group of its own, out of the terminal's reach.
volatile std::sig_atomic_t g_contender = 0;

void Interrupt(int) {
    g_interrupted = 1;
    if (g_contender != 0) ::kill(-g_contender, SIGTERM);
}

enum State { kWarm, kCold, kStates };
constexpr std::array<const char*, kStates> kStateNames = {"warm", "cold"};

struct ProbeSet {
    int Files = 0;
    std::uint64_t Size = 0;
};

struct Options {
    std::vector<std::uint64_t> Sizes = {64 * kMiB, 1024 * kMiB};
    int Runs = 5;
    std::vector<int> FileCounts = {1000, 10000};
    std::vector<int> MemoryFileCounts = {20000, 100000};
    double IdleSeconds = 4;
    // The menu is probed during a wipe of each set of files: large files
    // one at a time, and small ones wiped several at once after All Files.
    std::vector<ProbeSet> Probes = {{4, 512 * kMiB}, {4000, 64 * kKiB}};
    std::string Directory;
    // Other builds' wipes to measure beside this one's: name and program.
    std::vector<std::pair<std::string, std::string>> Candidates;
};

// How a contender is started on a list of files of one size.
using CommandFor = std::function<std::vector<std::string>(const std::vector<std::string>& files,
                                                          std::uint64_t size)>;

struct Contender {
    std::string Name;
    int Passes = 1;
    CommandFor Command;
    std::array<Spread, kStates> Rates;
    std::array<Spread, kStates> PassRates;  // the passes alone, where the contender tells them
    long PeakResidentKiB = 0;
};

std::string SelfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::string Beside(const std::string& program) {
    return std::filesystem::path(SelfPath()).parent_path() / program;
}

std::uint64_t ParseSize(const std::string& text) {
    std::size_t used = 0;
    const std::uint64_t number = std::stoull(text, &used);
    const std::string unit = text.substr(used);
    if (unit == "K") return number << 10;
    if (unit == "M") return number << 20;
    if (unit == "G") return number << 30;
    if (unit.empty()) return number;
    throw std::invalid_argument("unknown size unit in " + text);
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

std::string SizeText(std::uint64_t size) {
    if (size >= (1ULL << 30) && size % (1ULL << 30) == 0)
        return std::to_string(size >> 30) + " GiB";
    if (size >= kMiB && size % kMiB == 0) return std::to_string(size >> 20) + " MiB";
    return std::to_string(size >> 10) + " KiB";
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--smallest") {
            options.Sizes = {kMiB};
            options.Runs = 1;
            options.FileCounts = {20};
            options.MemoryFileCounts = {30};
            options.IdleSeconds = 0;
            options.Probes = {{2, kMiB}, {20, 4 * kKiB}};
        } else if (arg == "--sizes" && hasValue) {
            options.Sizes.clear();
            for (const std::string& item : SplitList(argv[++i])) {
                if (!item.empty()) options.Sizes.push_back(ParseSize(item));
            }
        } else if (arg == "--runs" && hasValue) {
            options.Runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--files" && hasValue) {
            options.FileCounts.clear();
            for (const std::string& item : SplitList(argv[++i])) {
                if (std::atoi(item.c_str()) > 0)
                    options.FileCounts.push_back(std::atoi(item.c_str()));
            }
        } else if (arg == "--memory-files" && hasValue) {
            options.MemoryFileCounts.clear();
            for (const std::string& item : SplitList(argv[++i])) {
                if (std::atoi(item.c_str()) > 0)
                    options.MemoryFileCounts.push_back(std::atoi(item.c_str()));
            }
        } else if (arg == "--candidate" && hasValue) {
            const std::string candidate = argv[++i];
            const std::size_t equals = candidate.find('=');
            if (equals == std::string::npos || equals == 0)
                throw std::invalid_argument("--candidate wants NAME=PROGRAM");
            options.Candidates.emplace_back(candidate.substr(0, equals),
                                            candidate.substr(equals + 1));
        } else if (arg == "--idle" && hasValue) {
            options.IdleSeconds = std::max(0.0, std::atof(argv[++i]));
        } else if (arg == "--probe" && hasValue) {
            options.Probes.clear();
            for (const std::string& probe : SplitList(argv[++i])) {
                const std::size_t x = probe.find('x');
                if (x == std::string::npos)
                    throw std::invalid_argument("--probe wants COUNTxSIZE[,COUNTxSIZE...]");
                const int files = std::atoi(probe.substr(0, x).c_str());
                if (files > 0) options.Probes.push_back({files, ParseSize(probe.substr(x + 1))});
            }
        } else if (options.Directory.empty() && arg.rfind("--", 0) != 0) {
            options.Directory = arg;
        } else {
            throw std::invalid_argument(
                "usage: blanqor_bench [--smallest] [--sizes 64M,1G] [--runs N] [--files 1000,10000]"
                " [--memory-files 20000,100000] [--idle SECONDS] [--probe COUNTxSIZE,...]"
                " [--candidate NAME=PROGRAM] DIR");
        }
    }
    if (options.Directory.empty()) throw std::invalid_argument("no directory given");
    return options;
}

CommandFor BlanqorWipe(std::uint16_t buffer, int passes, const std::string& program = SelfPath()) {
    return [buffer, passes, program](const std::vector<std::string>& files, std::uint64_t) {
        std::vector<std::string> argv = {program, "--wipe", std::to_string(buffer),
                                         std::to_string(passes)};
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
}

// The X display the real program runs on, where one could be had; empty
// leaves its rows out.
std::string g_display;

std::string ProgramPath() {
    return std::filesystem::path(SelfPath()).parent_path().parent_path() / "src" / "blanqor";
}

// The real program as a user starts it: the files on its command line, on
// the display, the question answered with All Files from the keyboard.
// Handed over, the files are on the command line of a second start, which
// gives them to the program already running.
CommandFor RealProgram(int passes, bool handOver) {
    return [passes, handOver](const std::vector<std::string>& files, std::uint64_t) {
        std::vector<std::string> argv = {SelfPath(), handOver ? "--real-hand-over" : "--real",
                                         std::to_string(passes), ProgramPath()};
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
}

void AddRealProgram(std::vector<Contender>& contenders) {
    if (g_display.empty()) return;
    for (int passes : {1, 3}) {
        contenders.push_back({kRealProgram, passes, RealProgram(passes, false)});
    }
    for (int passes : {1, 3}) {
        contenders.push_back({kRealHandOver, passes, RealProgram(passes, true)});
    }
}

// A drop of more paths than a command line holds: they go to the child in a
// file beside their folder, one a line. Result: its path.
std::string WritePathList(const std::vector<std::string>& files) {
    std::string list =
        std::filesystem::path(files.at(0)).parent_path().parent_path() / kPathListFile;
    std::ofstream out(list);
    for (const std::string& file : files) out << file << "\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + list);
    return list;
}

CommandFor BlanqorListWipe(std::uint16_t buffer) {
    return [buffer](const std::vector<std::string>& files, std::uint64_t) {
        return std::vector<std::string>{SelfPath(), "--wipe", std::to_string(buffer),
                                        "1",        "--list", WritePathList(files)};
    };
}

// The whole program, its window and Qt, with the files dropped on it.
CommandFor WindowDrop() {
    return [](const std::vector<std::string>& files, std::uint64_t) {
        return std::vector<std::string>{Beside("blanqor_gui_probe"), "--drop",
                                        WritePathList(files)};
    };
}

// The folder holding the files, dropped as one: where they all are.
std::string FolderOf(const std::vector<std::string>& files) {
    return std::filesystem::path(files.at(0)).parent_path().string();
}

CommandFor BlanqorFolderWipe(std::uint16_t buffer, int passes) {
    return [buffer, passes](const std::vector<std::string>& files, std::uint64_t size) {
        return BlanqorWipe(buffer, passes)({FolderOf(files)}, size);
    };
}

// shred takes no folder: each file of it, then the emptied folder.
CommandFor ShredFolder(const std::string& flags) {
    return [flags](const std::vector<std::string>& files, std::uint64_t) {
        const std::string folder = FolderOf(files);
        return std::vector<std::string>{
            "sh", "-c",
            "find " + folder + " -type f -exec shred " + flags + " {} + && rm -r " + folder};
    };
}

// A program given the files after its own words, as a user runs it.
CommandFor Tool(std::vector<std::string> command) {
    return [command = std::move(command)](const std::vector<std::string>& files, std::uint64_t) {
        std::vector<std::string> argv = command;
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
}

CommandFor Shred(std::vector<std::string> flags) {
    flags.insert(flags.begin(), "shred");
    return Tool(std::move(flags));
}

constexpr const char* kShredUnlink1 = "shred -n 0 -z --remove=unlink";
constexpr const char* kShredUnlink3 = "shred --remove=unlink";
constexpr const char* kShredUnlinkFolder1 = "find -exec shred -n 0 -z --remove=unlink, rm -r";
constexpr const char* kShredUnlinkFolder3 = "find -exec shred --remove=unlink, rm -r";

// The other wipers people use, as their manuals tell them to, where they are
// installed: a row is left out where its program is missing.
struct Peer {
    const char* Name;
    int Passes;
    std::vector<std::string> Command;
};
const std::vector<Peer>& Peers() {
    static const std::vector<Peer> peers = {
        // shred without hiding the name: one unlink, no renames, no syncs of
        // the directory.
        {kShredUnlink1, 1, {"shred", "-n", "0", "-z", "--remove=unlink"}},
        {kShredUnlink3, 3, {"shred", "--remove=unlink"}},
        // secure-delete at its lowest security: one pass of random data.
        {"srm -ll", 1, {"srm", "-ll"}},
        // wipe's quick mode, one pass, no questions.
        {"wipe -q -Q1", 1, {"wipe", "-q", "-Q1", "-f", "-s"}},
        {"bleachbit --shred", 1, {"bleachbit", "--shred"}}};
    return peers;
}

void AddInstalledPeers(std::vector<Contender>& contenders) {
    for (const Peer& peer : Peers()) {
        if (!test::FindTool(peer.Command.front()).empty()) {
            contenders.push_back({peer.Name, peer.Passes, Tool(peer.Command)});
        }
    }
}

std::string DdCommand(const std::string& file, std::uint64_t size, const std::string& how) {
    return "dd if=/dev/zero of=" + file + " " + how + " count=" + std::to_string(size) +
           " iflag=count_bytes conv=notrunc,fdatasync status=none";
}

// What a one-pass wipe does, by hand: overwrite in place, sync, remove.
CommandFor DdThenRm() {
    return [](const std::vector<std::string>& files, std::uint64_t size) {
        return std::vector<std::string>{
            "sh", "-c", DdCommand(files.at(0), size, "bs=1M") + " && rm " + files.at(0)};
    };
}

CommandFor DdDirect() {
    return [](const std::vector<std::string>& files, std::uint64_t size) {
        return std::vector<std::string>{"sh", "-c",
                                        DdCommand(files.at(0), size, "bs=4M oflag=direct")};
    };
}

std::string BufferedCommand(const std::string& file, std::uint64_t size, int passes) {
    return SelfPath() + " --write-buffered " + std::to_string(size) + " " + file + " " +
           std::to_string(passes);
}

CommandFor BufferedLimit() {
    return [](const std::vector<std::string>& files, std::uint64_t size) {
        return std::vector<std::string>{"sh", "-c", BufferedCommand(files.at(0), size, 1)};
    };
}

// The disk's own limits as fio measures them: past the page cache with eight
// writes in flight, and through it with the writeback started every 8 MiB;
// each overwrites the file in place and ends with an fdatasync.
constexpr const char* kFioDirect = "limit: fio direct, 4 MiB, depth 8";
constexpr const char* kFioBuffered = "limit: fio buffered, sync_file_range";
CommandFor FioLimit(bool direct) {
    return [direct](const std::vector<std::string>& files, std::uint64_t size) {
        std::vector<std::string> argv = {"fio",
                                         "--name=limit",
                                         "--filename=" + files.at(0),
                                         "--size=" + std::to_string(size),
                                         "--rw=write",
                                         "--overwrite=1",
                                         "--end_fsync=1",
                                         "--output=/dev/null"};
        const std::vector<std::string> how =
            direct ? std::vector<std::string>{"--direct=1",
                                              "--bs=" + std::to_string(std::min(size, 4 * kMiB)),
                                              "--ioengine=libaio", "--iodepth=8"}
                   : std::vector<std::string>{"--bs=1M", "--ioengine=psync",
                                              "--sync_file_range=write:8"};
        argv.insert(argv.end(), how.begin(), how.end());
        return argv;
    };
}

// A limit that does all a wipe of `passes` does to the data and the name:
// every pass synced before the next, then the file removed.
CommandFor DdDirectThenRm(int passes) {
    return [passes](const std::vector<std::string>& files, std::uint64_t size) {
        std::string script;
        for (int k = 0; k < passes; ++k) {
            script += DdCommand(files.at(0), size, "bs=4M oflag=direct") + " && ";
        }
        return std::vector<std::string>{"sh", "-c", script + "rm " + files.at(0)};
    };
}

CommandFor BufferedThenRm(int passes) {
    return [passes](const std::vector<std::string>& files, std::uint64_t size) {
        return std::vector<std::string>{
            "sh", "-c", BufferedCommand(files.at(0), size, passes) + " && rm " + files.at(0)};
    };
}

// The small-file limit on `threads` threads, on the files or on their folder.
CommandFor SmallFileLimit(int passes, int threads, bool folder) {
    return [passes, threads, folder](const std::vector<std::string>& files, std::uint64_t) {
        std::vector<std::string> argv = {SelfPath(), "--small-limit", std::to_string(passes),
                                         std::to_string(threads)};
        if (folder) argv.push_back("--folder");
        argv.push_back(WritePathList(files));
        return argv;
    };
}

// The program's wipe rows: this build's as "blanqor", each candidate's under
// its own name.
std::vector<Contender> WipeContenders(const Options& options) {
    std::vector<std::pair<std::string, std::string>> programs = {{"blanqor", SelfPath()}};
    programs.insert(programs.end(), options.Candidates.begin(), options.Candidates.end());
    std::vector<Contender> contenders;
    for (const auto& [name, program] : programs) {
        for (int passes : {1, 3}) {
            for (std::uint16_t buffer : {kSmallBuffer, kLargeBuffer}) {
                contenders.push_back({name + ", " + std::to_string(buffer / 1024) + " KiB buffer",
                                      passes, BlanqorWipe(buffer, passes, program)});
            }
        }
    }
    return contenders;
}

std::vector<Contender> SizeContenders(const Options& options) {
    std::vector<Contender> contenders = WipeContenders(options);
    const std::vector<Contender> others = {{"shred -n 0 -z -u", 1, Shred({"-n", "0", "-z", "-u"})},
                                           {"shred -u", 3, Shred({"-u"})},
                                           {kAnchor, 1, DdThenRm()},
                                           {kDirectLimit, 1, DdDirect()},
                                           {kBufferedLimit, 1, BufferedLimit()},
                                           {kDirectLimitRm, 1, DdDirectThenRm(1)},
                                           {kDirectLimitRm, 3, DdDirectThenRm(3)},
                                           {kBufferedLimitRm, 1, BufferedThenRm(1)},
                                           {kBufferedLimitRm, 3, BufferedThenRm(3)}};
    contenders.insert(contenders.end(), others.begin(), others.end());
    AddRealProgram(contenders);
    AddInstalledPeers(contenders);
    if (!test::FindTool("fio").empty()) {
        contenders.push_back({kFioDirect, 1, FioLimit(true)});
        contenders.push_back({kFioBuffered, 1, FioLimit(false)});
    }
    return contenders;
}

std::vector<Contender> ManyFilesContenders() {
    std::vector<Contender> contenders = {
        {"blanqor, 4 KiB buffer", 1, BlanqorWipe(kSmallBuffer, 1)},
        {"blanqor, 4 KiB buffer", 3, BlanqorWipe(kSmallBuffer, 3)},
        {"shred -n 0 -z -u", 1, Shred({"-n", "0", "-z", "-u"})},
        {"shred -u", 3, Shred({"-u"})},
        {"blanqor, 4 KiB buffer, folder", 1, BlanqorFolderWipe(kSmallBuffer, 1)},
        {"blanqor, 4 KiB buffer, folder", 3, BlanqorFolderWipe(kSmallBuffer, 3)},
        {"find -exec shred -n 0 -z -u, rm -r", 1, ShredFolder("-n 0 -z -u")},
        {"find -exec shred -u, rm -r", 3, ShredFolder("-u")},
        {kShredUnlinkFolder1, 1, ShredFolder("-n 0 -z --remove=unlink")},
        {kShredUnlinkFolder3, 3, ShredFolder("--remove=unlink")}};
    AddRealProgram(contenders);
    AddInstalledPeers(contenders);
    return contenders;
}

const Contender* Find(const std::vector<Contender>& contenders, const std::string& name,
                      int passes = 1) {
    for (const Contender& c : contenders) {
        if (c.Name == name && c.Passes == passes) return &c;
    }
    return nullptr;
}

// The shred that does what `c` does: at equal passes, on files or a folder.
const Contender* ShredFor(const std::vector<Contender>& contenders, const Contender& c) {
    const bool folder = c.Name.find(kFolder) != std::string::npos;
    if (folder) {
        return c.Passes == 1 ? Find(contenders, "find -exec shred -n 0 -z -u, rm -r")
                             : Find(contenders, "find -exec shred -u, rm -r", 3);
    }
    return c.Passes == 1 ? Find(contenders, "shred -n 0 -z -u") : Find(contenders, "shred -u", 3);
}

// shred's plain unlink at equal passes, on files or a folder: less work than
// a wipe that hides the name, and so the harder one to beat.
const Contender* ShredUnlinkFor(const std::vector<Contender>& contenders, const Contender& c) {
    const bool folder = c.Name.find(kFolder) != std::string::npos;
    if (folder) {
        return c.Passes == 1 ? Find(contenders, kShredUnlinkFolder1)
                             : Find(contenders, kShredUnlinkFolder3, 3);
    }
    return c.Passes == 1 ? Find(contenders, kShredUnlink1) : Find(contenders, kShredUnlink3, 3);
}

// The small-file limit that does what `c` does: at equal passes, on files or
// a folder.
const Contender* SmallFileLimitFor(const std::vector<Contender>& contenders, const Contender& c) {
    const bool folder = c.Name.find(kFolder) != std::string::npos;
    for (const Contender& limit : contenders) {
        if (limit.Name.starts_with(kSmallFileLimit) && limit.Passes == c.Passes &&
            (limit.Name.find(kFolder) != std::string::npos) == folder) {
            return &limit;
        }
    }
    return nullptr;
}

// Runs `argv` in `dir` and waits for it, however long it takes. A child that
// fails or dies throws std::runtime_error naming the command, so that a
// broken contender can never pass as a fast one. Its time and peak memory
// are the launcher's report of it, not of the launch: what this process
// holds is no part of the contender's memory.
ChildExit RunContender(const std::vector<std::string>& argv, const std::string& dir) {
    const std::string report = dir + ".cost";
    std::vector<std::string> launch = {Beside("blanqor_bench_launcher"), report};
    launch.insert(launch.end(), argv.begin(), argv.end());
    test::ChildProcess child(launch, {.Cwd = dir});
    g_contender = child.Pid();
    ChildExit exit = child.Wait(std::chrono::hours(24));
    g_contender = 0;
    std::ifstream cost(report);
    const bool reported = static_cast<bool>(cost >> exit.Seconds >> exit.PeakResidentKiB);
    cost.close();
    std::filesystem::remove(report);
    if (!exit.Succeeded() || !reported) {
        std::string command;
        for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
        if (command.size() > 200) command = command.substr(0, 200) + " …";
        throw std::runtime_error(exit.Describe() + (reported ? "" : ", no report") + ": " +
                                 command);
    }
    return exit;
}

// Whether the cold state can be had here; empty when it can, else why not.
std::string g_noCold;
// What every contender's process starts from, kept cached in the cold state.
std::vector<std::string> g_programs;

// This benchmark's own executable and libraries (its wipe and its buffered
// limit run as it), the launcher, each candidate, and the tools the other
// contenders run.
std::vector<std::string> ProgramFiles(const Options& options) {
    std::vector<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos) files.push_back(line.substr(path));
    }
    files.push_back(Beside("blanqor_bench_launcher"));
    for (const auto& candidate : options.Candidates) files.push_back(candidate.second);
    for (const char* tool : {"sh", "dd", "rm", "shred", "find", "fio"}) {
        files.push_back(test::FindTool(tool));
    }
    for (const Peer& peer : Peers()) files.push_back(test::FindTool(peer.Command.front()));
    files.push_back(test::FindTool("xdotool"));
    if (::access(ProgramPath().c_str(), X_OK) == 0) files.push_back(ProgramPath());
    std::erase(files, std::string());
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::vector<State> States() {
    if (g_noCold.empty()) return {kWarm, kCold};
    return {kWarm};
}

// The disk's own limits overwrite the file in place and remove nothing.
bool KeepsItsFiles(const Contender& c) {
    for (const char* limit : {kDirectLimit, kBufferedLimit, kFioDirect, kFioBuffered}) {
        if (c.Name == limit) return true;
    }
    return false;
}

// A contender that said it succeeded while a file it was to remove, or the
// program's DELETED.XXX, is still there must not pass as a fast one. Looked
// at once the contender has ended, outside its time, as for every other.
void CheckRemoved(const Contender& contender, const std::vector<std::string>& paths,
                  const std::string& dir) {
    std::vector<std::string> left;
    for (const std::string& path : paths) {
        if (std::filesystem::exists(std::filesystem::symlink_status(path))) left.push_back(path);
    }
    const std::string deleted = dir + "/DELETED.XXX";
    if (std::filesystem::exists(std::filesystem::symlink_status(deleted))) left.push_back(deleted);
    if (left.empty()) return;
    throw std::runtime_error(contender.Name + " left " + std::to_string(left.size()) +
                             " of its files behind, among them " + left.front());
}

// One run of `contender` on fresh files in a directory of their own, which
// must be empty again afterwards unless the contender keeps its files.
// Result: the wall time, and the time of the passes alone (0 where the
// contender does not tell it).
struct Timing {
    double Seconds = 0;
    double PassSeconds = 0;
};

Timing RunOnce(Contender& contender, const std::vector<DataFile>& files, const std::string& dir,
               std::uint64_t variant, State state, double idleSeconds) {
    std::filesystem::create_directory(dir);
    std::filesystem::create_directories(std::filesystem::path(files.at(0).Path).parent_path());
    CreateDataFiles(files, variant);
    if (state == kCold) {
        const std::string why = DropCachesAndIdle(idleSeconds, g_programs);
        if (!why.empty()) throw std::runtime_error(why);
    }
    std::vector<std::string> paths;
    for (const DataFile& file : files) paths.push_back(file.Path);
    const ChildExit cost = RunContender(contender.Command(paths, files.at(0).Size), dir);
    if (!KeepsItsFiles(contender)) CheckRemoved(contender, paths, dir);
    Timing timing{cost.Seconds, 0};
    std::ifstream(dir + "/" + kPassSecondsFile) >> timing.PassSeconds;
    std::ifstream(dir + "/" + kOwnSecondsFile) >> timing.Seconds;
    std::filesystem::remove_all(dir);
    if (g_interrupted) throw std::runtime_error("interrupted");
    contender.PeakResidentKiB = std::max(contender.PeakResidentKiB, cost.PeakResidentKiB);
    return timing;
}

// Runs every contender `runs` times in every state, in turn, starting each
// round with the next one so that none always goes first after the file
// creation. A round runs all contenders in one state before the next state,
// so that the two sides of a ratio ran seconds apart, not the length of the
// other state's idle times.
void Measure(std::vector<Contender>& contenders, int runs, const std::vector<State>& states,
             const std::string& label,
             const std::function<double(Contender&, int round, State)>& runOnce) {
    for (int round = 0; round < runs; ++round) {
        std::fprintf(stderr, "blanqor_bench: %s, round %d of %d\n", label.c_str(), round + 1, runs);
        for (State state : states) {
            for (std::size_t k = 0; k < contenders.size(); ++k) {
                Contender& contender =
                    contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
                contender.Rates[state].Add(runOnce(contender, round, state));
            }
        }
    }
}

// A wipe of a file below this size takes a fraction of a second here, where
// one trim more or less moves it by a fifth: its figures get three times
// the rounds.
constexpr std::uint64_t kShortWipe = 256 * kMiB;
constexpr int kShortWipeRounds = 3;

int RoundsFor(std::uint64_t size, int runs) {
    return size < kShortWipe ? runs * kShortWipeRounds : runs;
}

double MedianOr0(const Spread& spread) {
    return spread.Empty() ? 0 : spread.Median();
}

// The runs of the faster of the two limits named, at `passes`, in `state`.
const Spread& BestOf(const std::vector<Contender>& contenders, const char* direct,
                     const char* buffered, int passes, State state) {
    const Spread& a = Find(contenders, direct, passes)->Rates[state];
    const Spread& b = Find(contenders, buffered, passes)->Rates[state];
    return MedianOr0(a) >= MedianOr0(b) ? a : b;
}

std::vector<std::vector<std::string>> SizeRows(const std::vector<Contender>& contenders,
                                               std::uint64_t size, State state) {
    const Spread& anchor = Find(contenders, kAnchor)->Rates[state];
    // The passes alone write and sync, as the bare limits do; a whole run
    // erases too, as the limits + rm do, at the same number of passes.
    const Spread& bare = BestOf(contenders, kDirectLimit, kBufferedLimit, 1, state);
    std::vector<std::vector<std::string>> rows;
    for (const Contender& c : contenders) {
        const Contender* shred = ShredFor(contenders, c);
        const Spread& alone = c.PassRates[state];
        const Spread& rate = c.Rates[state];
        const Spread& limit = BestOf(contenders, kDirectLimitRm, kBufferedLimitRm, c.Passes, state);
        rows.push_back(
            {SizeText(size), kStateNames[state], c.Name, std::to_string(c.Passes), SpreadText(rate),
             RatioText(rate, anchor), RatioText(rate, limit), RatioText(rate, shred->Rates[state]),
             alone.Empty() ? "-" : SpreadText(alone), alone.Empty() ? "-" : RatioText(alone, bare),
             KibibytesText(c.PeakResidentKiB)});
    }
    return rows;
}

std::string SizesTable(const Options& options, const ScratchDir& scratch) {
    std::vector<std::vector<std::string>> rows;
    for (std::uint64_t size : options.Sizes) {
        std::vector<Contender> contenders = SizeContenders(options);
        const std::string dir = scratch / "run";
        const std::vector<DataFile> files = {{dir + "/target.bin", size}};
        Measure(contenders, RoundsFor(size, options.Runs), States(), SizeText(size),
                [&](Contender& c, int round, State state) {
                    const Timing timing = RunOnce(c, files, dir, static_cast<std::uint64_t>(round),
                                                  state, options.IdleSeconds);
                    const double mebibytes =
                        static_cast<double>(size * static_cast<std::uint64_t>(c.Passes)) / kMiB;
                    if (timing.PassSeconds > 0)
                        c.PassRates[state].Add(mebibytes / timing.PassSeconds);
                    return mebibytes / timing.Seconds;
                });
        for (State state : States()) {
            const auto stateRows = SizeRows(contenders, size, state);
            rows.insert(rows.end(), stateRows.begin(), stateRows.end());
        }
    }
    return FormatTable({"size", "cache", "wiper", "passes", "MiB/s per pass, median (min-max)",
                        "vs dd+rm", "vs same-work limit", "vs shred", "passes alone, MiB/s",
                        "alone vs bare limit", "peak RSS"},
                       rows);
}

// Sizes from 1 KiB to 64 KiB (or all of `size` where given), the same for
// every contender, all in one folder, to be dropped as files or as it.
std::vector<DataFile> ManyFiles(const std::string& folder, int count, std::uint64_t size = 0) {
    std::vector<DataFile> files;
    std::uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        files.push_back({folder + "/file" + std::to_string(i),
                         size != 0 ? size : 1024 + state % (63 * 1024 + 1)});
    }
    return files;
}

// The small-file limit's rows, on files and on their folder, at the number
// of threads among kLimitThreads that wiped `files` fastest in one run
// each, for each number of passes.
void AddSmallFileLimits(std::vector<Contender>& contenders, const std::vector<DataFile>& files,
                        const std::string& dir) {
    for (int passes : {1, 3}) {
        int best = 0;
        double bestSeconds = 0;
        for (int threads : kLimitThreads) {
            Contender trial{kSmallFileLimit, passes, SmallFileLimit(passes, threads, false)};
            const double seconds = RunOnce(trial, files, dir, 0, kWarm, 0).Seconds;
            if (best == 0 || seconds < bestSeconds) {
                best = threads;
                bestSeconds = seconds;
            }
        }
        std::fprintf(stderr,
                     "blanqor_bench: %zu small files, %d passes: the same-work limit did best"
                     " on %d threads\n",
                     files.size(), passes, best);
        const std::string name =
            std::string(kSmallFileLimit) + ", " + std::to_string(best) + " threads";
        contenders.push_back({name, passes, SmallFileLimit(passes, best, false)});
        contenders.push_back({name + ", " + kFolder, passes, SmallFileLimit(passes, best, true)});
    }
}

std::string ManyFilesTable(const Options& options, const ScratchDir& scratch) {
    std::vector<std::vector<std::string>> rows;
    for (int count : options.FileCounts) {
        std::vector<Contender> contenders = ManyFilesContenders();
        const std::string dir = scratch / "many";
        const std::vector<DataFile> files = ManyFiles(dir + "/" + kFolder, count);
        std::fprintf(stderr, "blanqor_bench: %d small files: the same-work limit's threads\n",
                     count);
        AddSmallFileLimits(contenders, files, dir);
        Measure(contenders, options.Runs, {kWarm}, std::to_string(count) + " small files",
                [&](Contender& c, int round, State state) {
                    return count / RunOnce(c, files, dir, static_cast<std::uint64_t>(round), state,
                                           options.IdleSeconds)
                                       .Seconds;
                });
        for (const Contender& c : contenders) {
            const Contender* shred = ShredFor(contenders, c);
            const Contender* unlink = ShredUnlinkFor(contenders, c);
            const Contender* limit = SmallFileLimitFor(contenders, c);
            rows.push_back(
                {std::to_string(count), c.Name, std::to_string(c.Passes),
                 SpreadText(c.Rates[kWarm]), RatioText(c.Rates[kWarm], shred->Rates[kWarm]),
                 RatioText(c.Rates[kWarm], unlink->Rates[kWarm]),
                 RatioText(c.Rates[kWarm], limit->Rates[kWarm]), KibibytesText(c.PeakResidentKiB)});
        }
    }
    return FormatTable({"files", "wiper", "passes", "files/s, median (min-max)", "vs shred -u",
                        "vs shred --remove=unlink", "vs small-file limit", "peak RSS"},
                       rows);
}

// The programs of the start and menu figures are built only with the desktop
// program.
bool HaveGuiProbes() {
    return ::access(Beside("blanqor_gui_probe").c_str(), X_OK) == 0 &&
           ::access(Beside("blanqor_minimal_qt").c_str(), X_OK) == 0;
}

// The Qt programs run without a display, each with a private runtime
// directory of its own so that no running Blanqor takes their place.
void PrepareGuiEnvironment(const ScratchDir& scratch) {
    const std::string runtime = scratch / "runtime";
    if (::mkdir(runtime.c_str(), 0700) != 0) throw std::runtime_error("cannot create " + runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The peak memory of one drop of many tiny files, as files and as a folder:
// what the program keeps per file, apart from its content.
std::string MemoryTable(const Options& options, const ScratchDir& scratch) {
    std::vector<std::vector<std::string>> rows;
    for (int count : options.MemoryFileCounts) {
        std::vector<Contender> contenders = {
            {"blanqor, 4 KiB buffer, one drop", 1, BlanqorListWipe(kSmallBuffer)},
            {"blanqor, 4 KiB buffer, folder", 1, BlanqorFolderWipe(kSmallBuffer, 1)}};
        if (HaveGuiProbes()) {
            contenders.push_back({"blanqor's window, one drop", 1, WindowDrop()});
        }
        const std::string dir = scratch / "memory";
        const std::vector<DataFile> files = ManyFiles(dir + "/" + kFolder, count, 1024);
        Measure(contenders, 1, {kWarm}, std::to_string(count) + " files of 1 KiB",
                [&](Contender& c, int, State state) {
                    return count / RunOnce(c, files, dir, 0, state, 0).Seconds;
                });
        for (const Contender& c : contenders) {
            rows.push_back({std::to_string(count), c.Name, SpreadText(c.Rates[kWarm]),
                            KibibytesText(c.PeakResidentKiB)});
        }
    }
    return FormatTable({"files of 1 KiB", "wiper, 1 pass", "files/s", "peak RSS"}, rows);
}

std::string StartTable(const Options& options, const ScratchDir& scratch) {
    struct Starter {
        std::string Name;
        std::string Program;
        std::vector<std::string> Args;
        Spread Milliseconds;
        long PeakResidentKiB = 0;
    };
    std::vector<Starter> starters = {
        {"blanqor", Beside("blanqor_gui_probe"), {"--start"}, {}, 0},
        {"minimal Qt Widgets window", Beside("blanqor_minimal_qt"), {}, {}, 0}};
    const std::string dir = scratch / "start";
    std::filesystem::create_directory(dir);
    const int runs = std::max(5, options.Runs * 2);
    std::fprintf(stderr, "blanqor_bench: start-up, %d runs\n", runs);
    for (int round = 0; round < runs; ++round) {
        for (std::size_t k = 0; k < starters.size(); ++k) {
            Starter& s = starters[(k + static_cast<std::size_t>(round)) % starters.size()];
            std::vector<std::string> argv = {s.Program};
            argv.insert(argv.end(), s.Args.begin(), s.Args.end());
            const ChildExit cost = RunContender(argv, dir);
            s.Milliseconds.Add(cost.Seconds * 1000);
            s.PeakResidentKiB = std::max(s.PeakResidentKiB, cost.PeakResidentKiB);
        }
    }
    std::filesystem::remove_all(dir);
    std::vector<std::vector<std::string>> rows;
    for (const Starter& s : starters) {
        rows.push_back({s.Name, SpreadText(s.Milliseconds),
                        RatioText(s.Milliseconds, starters.back().Milliseconds),
                        KibibytesText(s.PeakResidentKiB)});
    }
    return FormatTable(
        {"start to first paint", "ms, median (min-max)", "vs minimal Qt", "peak RSS"}, rows);
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size()));
    return values[std::min(rank, values.size() - 1)];
}

std::string Milliseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// One probe: the clicks' latencies while `count` files of `size` bytes are
// wiped as one drop answered All Files.
std::vector<std::string> MenuRow(const std::string& dir, int count, std::uint64_t size,
                                 int passes) {
    std::filesystem::create_directory(dir);
    std::vector<DataFile> files;
    for (int i = 0; i < count; ++i) files.push_back({dir + "/probe" + std::to_string(i), size});
    CreateDataFiles(files, 7);
    std::vector<std::string> argv = {Beside("blanqor_gui_probe"), "--menu",
                                     std::to_string(kSmallBuffer), std::to_string(passes)};
    for (const DataFile& file : files) argv.push_back(file.Path);
    std::fprintf(stderr, "blanqor_bench: menu during a wipe of %d x %s, %d passes\n", count,
                 SizeText(size).c_str(), passes);
    RunContender(argv, dir);
    std::vector<double> latencies;
    std::ifstream in(dir + "/" + kMenuLatencyFile);
    for (double ms; in >> ms;) latencies.push_back(ms);
    std::filesystem::remove_all(dir);
    return {std::to_string(count) + " x " + SizeText(size) + ", 4 KiB buffer",
            std::to_string(passes),
            std::to_string(latencies.size()),
            Milliseconds(Percentile(latencies, 0.5)),
            Milliseconds(Percentile(latencies, 0.9)),
            Milliseconds(Percentile(latencies, 0.99)),
            Milliseconds(Percentile(latencies, 1.0))};
}

std::string MenuTable(const Options& options, const ScratchDir& scratch) {
    std::vector<std::vector<std::string>> rows;
    const std::string dir = scratch / "menu";
    for (const auto& [count, size] : options.Probes) {
        for (int passes : {1, 3}) rows.push_back(MenuRow(dir, count, size, passes));
    }
    return FormatTable(
        {"menu during the wipe of", "passes", "clicks", "p50 ms", "p90 ms", "p99 ms", "max ms"},
        rows);
}

void RefuseIfShortOfSpace(const Options& options) {
    std::uint64_t largest = 0;
    for (const auto& [count, size] : options.Probes) {
        largest = std::max(largest, size * static_cast<std::uint64_t>(count));
    }
    for (int count : options.FileCounts) {
        largest = std::max(largest, static_cast<std::uint64_t>(count) * 64 * 1024);
    }
    for (int count : options.MemoryFileCounts) {
        largest = std::max(largest, static_cast<std::uint64_t>(count) * 4 * 1024);
    }
    for (std::uint64_t size : options.Sizes) largest = std::max(largest, size);
    const std::uint64_t needed = 2 * largest + 1024 * kMiB;
    const std::uint64_t free = FreeBytes(options.Directory);
    if (free < needed) {
        throw std::runtime_error("only " + SizeText(free / kMiB * kMiB) + " free in " +
                                 options.Directory + ", the benchmark wants " +
                                 SizeText(needed / kMiB * kMiB) + ": refusing to run");
    }
}

std::string FirstLineWith(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) {
            const std::size_t colon = line.find(':');
            std::size_t from = line.find_first_not_of(" \t", colon + 1);
            return from == std::string::npos ? "" : line.substr(from);
        }
    }
    return "?";
}

std::string DescribeMachine() {
    utsname name{};
    ::uname(&name);
    return std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " x " +
           FirstLineWith("/proc/cpuinfo", "model name") + ", " +
           FirstLineWith("/proc/meminfo", "MemTotal") + " memory, Linux " + name.release;
}

int RunBenchmark(const Options& options) {
    RefuseIfShortOfSpace(options);
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    g_noCold = DropCachesAndIdle(0);
    g_programs = ProgramFiles(options);
    ScratchDir scratch(options.Directory);
    // The real program's rows run on a headless display of their own, with
    // a window manager, as the desktop tests do.
    std::optional<test::XSession> session;
    if (::access(ProgramPath().c_str(), X_OK) == 0) {
        session.emplace();
        if (session->SkipReason().empty()) {
            g_display = session->Display();
            ::setenv("DISPLAY", g_display.c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
        }
    }
    std::cout
        << "Blanqor wipe benchmark in " << std::filesystem::canonical(options.Directory).string()
        << "\nmachine: " << DescribeMachine()
        << "\nfilesystem: " << DescribeFilesystem(scratch.Path()) << "\nruns: " << options.Runs
        << " per figure (" << options.Runs * kShortWipeRounds << " for a file under "
        << SizeText(kShortWipe)
        << "), all contenders in turn, one cache state after the other, on fresh files of"
           " pseudo-random data, synced and dropped from the cache before each run\n"
           "cache: warm runs start at once; cold runs after the whole page cache was dropped, the"
           " contenders' programs and libraries read back (the desktop program is resident when"
           " a drop comes), and "
        << options.IdleSeconds << " s idle"
        << (g_noCold.empty() ? "" : " (no cold runs here: " + g_noCold + ")")
        << "\nMiB/s per pass: file size x passes / wall time of the process (open to exit)\n"
           "vs dd+rm: against dd bs=1M conv=notrunc,fdatasync then rm, the work of one pass by"
           " hand; vs same-work limit: against the faster of dd oflag=direct bs=4M and a buffered"
           " writer that starts writeback every 8 MiB, each synced after every pass and followed"
           " by rm, at the same passes; the bare limits write one pass and sync once, and do not"
           " erase; vs shred: against shred -n 0 -z -u for one pass, shred -u for three (a folder:"
           " find -exec shred on its files, then rm -r)\n"
           "passes alone: Blanqor's own time from each file's first pass to the sync that ends"
           " its last, without opening, renaming and erasing, against the faster bare limit\n"
           "peak RSS: ru_maxrss of the contender, started by a small launcher so that it"
           " carries none of the benchmark's own memory\n"
           "ratios: the median over the rounds of each run against the other side's run of the"
           " same round and cache state\n\n";
    if (!options.Sizes.empty()) std::cout << SizesTable(options, scratch) << "\n" << std::flush;
    if (!options.FileCounts.empty()) {
        std::cout << ManyFilesTable(options, scratch) << "\n" << std::flush;
    }
    if (HaveGuiProbes()) PrepareGuiEnvironment(scratch);
    if (!options.MemoryFileCounts.empty()) {
        std::cout << MemoryTable(options, scratch) << "\n" << std::flush;
    }
    if (!HaveGuiProbes()) {
        std::cout << "start and menu: not measured, the desktop program is not built\n";
        return 0;
    }
    std::cout << StartTable(options, scratch) << "\n" << std::flush;
    if (!options.Probes.empty()) std::cout << MenuTable(options, scratch) << std::flush;
    return 0;
}

// The child side: argv = blanqor_bench --wipe BUFFER PASSES FILE..., or
// with --list LIST for FILE..., the paths one a line in LIST.
int WipeMain(int argc, char** argv) {
    if (argc < 5) return 2;
    const auto buffer = static_cast<std::uint16_t>(std::atoi(argv[2]));
    std::vector<std::string> paths(argv + 4, argv + argc);
    if (argc == 6 && std::string(argv[4]) == "--list") {
        paths.clear();
        std::ifstream list(argv[5]);
        for (std::string path; std::getline(list, path);) paths.push_back(path);
    }
    double passSeconds = 0;
    const int result = WipeAsDropped(buffer, std::atoi(argv[3]), std::move(paths), passSeconds);
    std::ofstream(kPassSecondsFile) << passSeconds;
    return result;
}

}  // namespace
}  // namespace blanqor::bench

int main(int argc, char** argv) {
    using namespace blanqor::bench;
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--wipe") return WipeMain(argc, argv);
    if (mode == "--real" || mode == "--real-hand-over") return RealProgramMain(argc, argv);
    if (mode == "--small-limit" && (argc == 5 || argc == 6)) {
        std::vector<std::string> paths;
        std::ifstream list(argv[argc - 1]);
        for (std::string path; std::getline(list, path);) paths.push_back(path);
        return WipeSmallFilesAtLimit(paths, std::atoi(argv[2]), std::atoi(argv[3]),
                                     argc == 6 && std::string(argv[4]) == "--folder");
    }
    if (mode == "--write-buffered" && argc == 5) {
        return WriteBufferedWithEarlyWriteback(argv[3], std::stoull(argv[2]), std::atoi(argv[4]));
    }
    try {
        return RunBenchmark(Parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "blanqor_bench: %s\n", e.what());
        return 1;
    }
}
