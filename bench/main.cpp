// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the program's wipe against shred, dd and the disk's own limits on
// one filesystem, with the page cache warm and cold, and the program's start
// and the answering of its window; prints the figures as Markdown tables.
//
//   blanqor_bench [--smallest] [--sizes 64M,1G] [--runs N] [--files 1000,10000]
//                 [--idle SECONDS] [--probe COUNTxSIZE] DIR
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
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "limit_writer.h"
#include "scratch.h"
#include "support/child_process.h"
#include "table.h"
#include "wipe_run.h"

namespace blanqor::bench {
namespace {

using test::ChildExit;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint16_t kSmallBuffer = 4 * 1024;
constexpr std::uint16_t kLargeBuffer = 63 * 1024;
// Where a wiping child leaves the time of its passes alone, in its directory.
constexpr const char* kPassSecondsFile = "pass-seconds";
constexpr const char* kMenuLatencyFile = "menu-latency";
constexpr const char* kAnchor = "dd bs=1M + rm";
constexpr const char* kDirectLimit = "limit: dd oflag=direct bs=4M";
constexpr const char* kBufferedLimit = "limit: buffered, early writeback";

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

struct Options {
    std::vector<std::uint64_t> Sizes = {64 * kMiB, 1024 * kMiB};
    int Runs = 5;
    std::vector<int> FileCounts = {1000, 10000};
    double IdleSeconds = 4;
    int ProbeFiles = 4;
    std::uint64_t ProbeSize = 512 * kMiB;
    std::string Directory;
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
            options.IdleSeconds = 0;
            options.ProbeFiles = 2;
            options.ProbeSize = kMiB;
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
        } else if (arg == "--idle" && hasValue) {
            options.IdleSeconds = std::max(0.0, std::atof(argv[++i]));
        } else if (arg == "--probe" && hasValue) {
            const std::string probe = argv[++i];
            const std::size_t x = probe.find('x');
            if (x == std::string::npos) throw std::invalid_argument("--probe wants COUNTxSIZE");
            options.ProbeFiles = std::max(0, std::atoi(probe.substr(0, x).c_str()));
            options.ProbeSize = ParseSize(probe.substr(x + 1));
        } else if (options.Directory.empty() && arg.rfind("--", 0) != 0) {
            options.Directory = arg;
        } else {
            throw std::invalid_argument(
                "usage: blanqor_bench [--smallest] [--sizes 64M,1G] [--runs N] [--files 1000,10000]"
                " [--idle SECONDS] [--probe COUNTxSIZE] DIR");
        }
    }
    if (options.Directory.empty()) throw std::invalid_argument("no directory given");
    return options;
}

CommandFor BlanqorWipe(std::uint16_t buffer, int passes) {
    return [buffer, passes](const std::vector<std::string>& files, std::uint64_t) {
        std::vector<std::string> argv = {SelfPath(), "--wipe", std::to_string(buffer),
                                         std::to_string(passes)};
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
}

CommandFor Shred(std::vector<std::string> flags) {
    return [flags = std::move(flags)](const std::vector<std::string>& files, std::uint64_t) {
        std::vector<std::string> argv = {"shred"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    };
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

CommandFor BufferedLimit() {
    return [](const std::vector<std::string>& files, std::uint64_t size) {
        return std::vector<std::string>{SelfPath(), "--write-buffered", std::to_string(size),
                                        files.at(0)};
    };
}

std::vector<Contender> SizeContenders() {
    return {{"blanqor, 4 KiB buffer", 1, BlanqorWipe(kSmallBuffer, 1)},
            {"blanqor, 63 KiB buffer", 1, BlanqorWipe(kLargeBuffer, 1)},
            {"blanqor, 4 KiB buffer", 3, BlanqorWipe(kSmallBuffer, 3)},
            {"blanqor, 63 KiB buffer", 3, BlanqorWipe(kLargeBuffer, 3)},
            {"shred -n 0 -z -u", 1, Shred({"-n", "0", "-z", "-u"})},
            {"shred -u", 3, Shred({"-u"})},
            {kAnchor, 1, DdThenRm()},
            {kDirectLimit, 1, DdDirect()},
            {kBufferedLimit, 1, BufferedLimit()}};
}

std::vector<Contender> ManyFilesContenders() {
    return {{"blanqor, 4 KiB buffer", 1, BlanqorWipe(kSmallBuffer, 1)},
            {"blanqor, 4 KiB buffer", 3, BlanqorWipe(kSmallBuffer, 3)},
            {"shred -n 0 -z -u", 1, Shred({"-n", "0", "-z", "-u"})},
            {"shred -u", 3, Shred({"-u"})}};
}

const Contender* Find(const std::vector<Contender>& contenders, const std::string& name) {
    for (const Contender& c : contenders) {
        if (c.Name == name) return &c;
    }
    return nullptr;
}

// Runs `argv` in `dir` and waits for it, however long it takes. A child that
// fails or dies throws std::runtime_error naming the command, so that a
// broken contender can never pass as a fast one.
ChildExit RunContender(const std::vector<std::string>& argv, const std::string& dir) {
    test::ChildProcess child(argv, {.Cwd = dir});
    g_contender = child.Pid();
    const ChildExit exit = child.Wait(std::chrono::hours(24));
    g_contender = 0;
    if (!exit.Succeeded()) {
        std::string command;
        for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
        if (command.size() > 200) command = command.substr(0, 200) + " …";
        throw std::runtime_error(exit.Describe() + ": " + command);
    }
    return exit;
}

// Whether the cold state can be had here; empty when it can, else why not.
std::string g_noCold;

std::vector<State> States() {
    if (g_noCold.empty()) return {kWarm, kCold};
    return {kWarm};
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
    CreateDataFiles(files, variant);
    if (state == kCold) {
        const std::string why = DropCachesAndIdle(idleSeconds);
        if (!why.empty()) throw std::runtime_error(why);
    }
    std::vector<std::string> paths;
    for (const DataFile& file : files) paths.push_back(file.Path);
    const ChildExit cost = RunContender(contender.Command(paths, files.at(0).Size), dir);
    Timing timing{cost.Seconds, 0};
    std::ifstream(dir + "/" + kPassSecondsFile) >> timing.PassSeconds;
    std::filesystem::remove_all(dir);
    if (g_interrupted) throw std::runtime_error("interrupted");
    contender.PeakResidentKiB = std::max(contender.PeakResidentKiB, cost.PeakResidentKiB);
    return timing;
}

// Runs every contender `runs` times in every state, in turn, starting each
// round with the next one so that none always goes first after the file
// creation.
void Measure(std::vector<Contender>& contenders, int runs, const std::vector<State>& states,
             const std::string& label,
             const std::function<double(Contender&, int round, State)>& runOnce) {
    for (int round = 0; round < runs; ++round) {
        std::fprintf(stderr, "blanqor_bench: %s, round %d of %d\n", label.c_str(), round + 1, runs);
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            Contender& contender =
                contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
            for (State state : states) contender.Rates[state].Add(runOnce(contender, round, state));
        }
    }
}

double MedianOr0(const Spread& spread) {
    return spread.Empty() ? 0 : spread.Median();
}

std::vector<std::vector<std::string>> SizeRows(const std::vector<Contender>& contenders,
                                               std::uint64_t size, State state) {
    const double anchor = MedianOr0(Find(contenders, kAnchor)->Rates[state]);
    const double limit = std::max(MedianOr0(Find(contenders, kDirectLimit)->Rates[state]),
                                  MedianOr0(Find(contenders, kBufferedLimit)->Rates[state]));
    std::vector<std::vector<std::string>> rows;
    for (const Contender& c : contenders) {
        const Contender* shred = Find(contenders, c.Passes == 1 ? "shred -n 0 -z -u" : "shred -u");
        const Spread& alone = c.PassRates[state];
        const double rate = c.Rates[state].Median();
        rows.push_back({SizeText(size), kStateNames[state], c.Name, std::to_string(c.Passes),
                        SpreadText(c.Rates[state]), RatioText(rate, anchor), RatioText(rate, limit),
                        RatioText(rate, MedianOr0(shred->Rates[state])),
                        alone.Empty() ? "-" : SpreadText(alone),
                        alone.Empty() ? "-" : RatioText(alone.Median(), limit),
                        KibibytesText(c.PeakResidentKiB)});
    }
    return rows;
}

std::string SizesTable(const Options& options, const ScratchDir& scratch) {
    std::vector<std::vector<std::string>> rows;
    for (std::uint64_t size : options.Sizes) {
        std::vector<Contender> contenders = SizeContenders();
        const std::string dir = scratch / "run";
        const std::vector<DataFile> files = {{dir + "/target.bin", size}};
        Measure(contenders, options.Runs, States(), SizeText(size),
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
    return FormatTable(
        {"size", "cache", "wiper", "passes", "MiB/s per pass, median (min-max)", "vs dd+rm",
         "vs best limit", "vs shred", "passes alone, MiB/s", "alone vs best limit", "peak RSS"},
        rows);
}

// Sizes from 1 KiB to 64 KiB, the same for every contender.
std::vector<DataFile> ManyFiles(const std::string& dir, int count) {
    std::vector<DataFile> files;
    std::uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        files.push_back({dir + "/file" + std::to_string(i), 1024 + state % (63 * 1024 + 1)});
    }
    return files;
}

std::string ManyFilesTable(const Options& options, const ScratchDir& scratch) {
    std::vector<std::vector<std::string>> rows;
    for (int count : options.FileCounts) {
        std::vector<Contender> contenders = ManyFilesContenders();
        const std::string dir = scratch / "many";
        const std::vector<DataFile> files = ManyFiles(dir, count);
        Measure(contenders, options.Runs, {kWarm}, std::to_string(count) + " small files",
                [&](Contender& c, int round, State state) {
                    return count / RunOnce(c, files, dir, static_cast<std::uint64_t>(round), state,
                                           options.IdleSeconds)
                                       .Seconds;
                });
        for (const Contender& c : contenders) {
            const Contender* shred =
                Find(contenders, c.Passes == 1 ? "shred -n 0 -z -u" : "shred -u");
            rows.push_back({std::to_string(count), c.Name, std::to_string(c.Passes),
                            SpreadText(c.Rates[kWarm]),
                            RatioText(c.Rates[kWarm].Median(), shred->Rates[kWarm].Median()),
                            KibibytesText(c.PeakResidentKiB)});
        }
    }
    return FormatTable(
        {"files", "wiper", "passes", "files/s, median (min-max)", "vs shred", "peak RSS"}, rows);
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
                        RatioText(s.Milliseconds.Median(), starters.back().Milliseconds.Median()),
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

std::string MenuTable(const Options& options, const ScratchDir& scratch) {
    std::vector<std::vector<std::string>> rows;
    const std::string dir = scratch / "menu";
    for (int passes : {1, 3}) {
        std::filesystem::create_directory(dir);
        std::vector<DataFile> files;
        for (int i = 0; i < options.ProbeFiles; ++i) {
            files.push_back({dir + "/probe" + std::to_string(i), options.ProbeSize});
        }
        CreateDataFiles(files, 7);
        std::vector<std::string> argv = {Beside("blanqor_gui_probe"), "--menu",
                                         std::to_string(kSmallBuffer), std::to_string(passes)};
        for (const DataFile& file : files) argv.push_back(file.Path);
        std::fprintf(stderr, "blanqor_bench: menu during a wipe of %d passes\n", passes);
        RunContender(argv, dir);
        std::vector<double> latencies;
        std::ifstream in(dir + "/" + kMenuLatencyFile);
        for (double ms; in >> ms;) latencies.push_back(ms);
        std::filesystem::remove_all(dir);
        rows.push_back(
            {std::to_string(options.ProbeFiles) + " x " + SizeText(options.ProbeSize) +
                 ", 4 KiB buffer",
             std::to_string(passes), std::to_string(latencies.size()),
             Milliseconds(Percentile(latencies, 0.5)), Milliseconds(Percentile(latencies, 0.9)),
             Milliseconds(Percentile(latencies, 0.99)), Milliseconds(Percentile(latencies, 1.0))});
    }
    return FormatTable(
        {"menu during the wipe of", "passes", "clicks", "p50 ms", "p90 ms", "p99 ms", "max ms"},
        rows);
}

void RefuseIfShortOfSpace(const Options& options) {
    std::uint64_t largest = options.ProbeSize * static_cast<std::uint64_t>(options.ProbeFiles);
    for (int count : options.FileCounts) {
        largest = std::max(largest, static_cast<std::uint64_t>(count) * 64 * 1024);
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

int RunBenchmark(const Options& options) {
    RefuseIfShortOfSpace(options);
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    g_noCold = DropCachesAndIdle(0);
    ScratchDir scratch(options.Directory);
    std::cout
        << "Blanqor wipe benchmark in " << std::filesystem::canonical(options.Directory).string()
        << "\nmachine: " << DescribeMachine()
        << "\nfilesystem: " << DescribeFilesystem(scratch.Path()) << "\nruns: " << options.Runs
        << " per figure, all contenders in turn on fresh files of pseudo-random data,"
           " synced and dropped from the cache before each run\n"
           "cache: warm runs start at once; cold runs after the whole page cache was dropped and "
        << options.IdleSeconds << " s idle"
        << (g_noCold.empty() ? "" : " (no cold runs here: " + g_noCold + ")")
        << "\nMiB/s per pass: file size x passes / wall time of the process (open to exit)\n"
           "vs dd+rm: against dd bs=1M conv=notrunc,fdatasync then rm, the work of one pass by"
           " hand; vs best limit: against the faster of dd oflag=direct bs=4M and a buffered"
           " writer that starts writeback every 8 MiB (neither erases); vs shred: against"
           " shred -n 0 -z -u for one pass, shred -u for three\n"
           "passes alone: Blanqor's own time from each file's first pass to the sync that ends"
           " its last, without opening, renaming and erasing\n"
           "peak RSS: ru_maxrss of the wiping process\n\n";
    if (!options.Sizes.empty()) std::cout << SizesTable(options, scratch) << "\n" << std::flush;
    if (!options.FileCounts.empty()) {
        std::cout << ManyFilesTable(options, scratch) << "\n" << std::flush;
    }
    if (!HaveGuiProbes()) {
        std::cout << "start and menu: not measured, the desktop program is not built\n";
        return 0;
    }
    PrepareGuiEnvironment(scratch);
    std::cout << StartTable(options, scratch) << "\n" << std::flush;
    if (options.ProbeFiles > 0) std::cout << MenuTable(options, scratch) << std::flush;
    return 0;
}

// The child side: argv = blanqor_bench --wipe BUFFER PASSES FILE...
int WipeMain(int argc, char** argv) {
    if (argc < 5) return 2;
    const auto buffer = static_cast<std::uint16_t>(std::atoi(argv[2]));
    double passSeconds = 0;
    const int result = WipeAsDropped(buffer, std::atoi(argv[3]),
                                     std::vector<std::string>(argv + 4, argv + argc), passSeconds);
    std::ofstream(kPassSecondsFile) << passSeconds;
    return result;
}

}  // namespace
}  // namespace blanqor::bench

int main(int argc, char** argv) {
    using namespace blanqor::bench;
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--wipe") return WipeMain(argc, argv);
    if (mode == "--write-buffered" && argc == 4) {
        return WriteBufferedWithEarlyWriteback(argv[3], std::stoull(argv[2]));
    }
    try {
        return RunBenchmark(Parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "blanqor_bench: %s\n", e.what());
        return 1;
    }
}
