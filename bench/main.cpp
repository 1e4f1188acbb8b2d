// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the program's wipe against shred and a plain dd write on one
// filesystem, and prints the figures as Markdown tables.
//
//   blanqor_bench [--smallest] [--sizes 1M,64M,1G] [--runs N] [--files N] DIR
//
// Every contender runs as a child process on freshly created files of real
// data, in turn with the others, so that a noisy machine shows as spread.
// The program's own wipe runs through this same binary (--wipe), as one drop
// on its main window.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

volatile std::sig_atomic_t g_interrupted = 0;
// The running contender's process group, which a stop of the bench stops
// too: a contender runs in a group of its own, out of the terminal's reach.
volatile std::sig_atomic_t g_contender = 0;

void Interrupt(int) {
    g_interrupted = 1;
    if (g_contender != 0) ::kill(-g_contender, SIGTERM);
}

struct Options {
    std::vector<std::uint64_t> Sizes = {kMiB, 64 * kMiB, 1024 * kMiB};
    int Runs = 5;
    int Files = 1000;
    std::string Directory;
};

// How a contender is started on a list of files of one size.
using CommandFor = std::function<std::vector<std::string>(const std::vector<std::string>& files,
                                                          std::uint64_t size)>;

struct Contender {
    std::string Name;
    int Passes = 1;
    CommandFor Command;
    Spread Rates;
    Spread PassRates;  // the passes alone, where the contender tells them
    long PeakResidentKiB = 0;
};

std::string SelfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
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
            options.Files = 20;
        } else if (arg == "--sizes" && hasValue) {
            options.Sizes.clear();
            std::string list = argv[++i];
            for (std::size_t start = 0; start <= list.size();) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                options.Sizes.push_back(ParseSize(list.substr(start, comma - start)));
                start = comma + 1;
            }
        } else if (arg == "--runs" && hasValue) {
            options.Runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--files" && hasValue) {
            options.Files = std::max(0, std::atoi(argv[++i]));
        } else if (options.Directory.empty() && arg.rfind("--", 0) != 0) {
            options.Directory = arg;
        } else {
            throw std::invalid_argument(
                "usage: blanqor_bench [--smallest] [--sizes 1M,64M,1G] [--runs N] [--files N] DIR");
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

CommandFor Dd(const std::string& blockSize) {
    return [blockSize](const std::vector<std::string>& files, std::uint64_t size) {
        return std::vector<std::string>{"dd",
                                        "if=/dev/zero",
                                        "of=" + files.at(0),
                                        "bs=" + blockSize,
                                        "count=" + std::to_string(size),
                                        "iflag=count_bytes",
                                        "conv=notrunc,fdatasync",
                                        "status=none"};
    };
}

std::vector<Contender> BlanqorContenders() {
    return {{"blanqor, 4 KiB buffer", 1, BlanqorWipe(kSmallBuffer, 1)},
            {"blanqor, 63 KiB buffer", 1, BlanqorWipe(kLargeBuffer, 1)},
            {"blanqor, 4 KiB buffer", 3, BlanqorWipe(kSmallBuffer, 3)},
            {"blanqor, 63 KiB buffer", 3, BlanqorWipe(kLargeBuffer, 3)}};
}

std::vector<Contender> SizeContenders() {
    std::vector<Contender> contenders = BlanqorContenders();
    contenders.push_back({"shred -n 0 -z", 1, Shred({"-n", "0", "-z"})});
    contenders.push_back({"shred -n 1", 1, Shred({"-n", "1"})});
    contenders.push_back({"shred -n 3", 3, Shred({"-n", "3"})});
    contenders.push_back({"dd bs=1M", 1, Dd("1M")});
    contenders.push_back({"dd bs=4K", 1, Dd("4K")});
    return contenders;
}

std::vector<Contender> ManyFilesContenders() {
    std::vector<Contender> contenders = BlanqorContenders();
    contenders.push_back({"shred -n 0 -z -u", 1, Shred({"-n", "0", "-z", "-u"})});
    contenders.push_back({"shred -u", 3, Shred({"-u"})});
    return contenders;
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
    test::ChildProcess child(argv, dir);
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

// One run of `contender` on fresh files in a directory of their own, which
// must be empty again afterwards unless the contender keeps its files.
// Result: the wall time, and the time of the passes alone (0 where the
// contender does not tell it).
struct Timing {
    double Seconds = 0;
    double PassSeconds = 0;
};

Timing RunOnce(Contender& contender, const std::vector<DataFile>& files, const std::string& dir,
               std::uint64_t variant) {
    std::filesystem::create_directory(dir);
    CreateDataFiles(files, variant);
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

// Runs every contender `runs` times, in turn, starting each round with the
// next one so that none always goes first after the file creation.
void Measure(std::vector<Contender>& contenders, int runs, const std::string& label,
             const std::function<double(Contender&, int round)>& runOnce) {
    for (int round = 0; round < runs; ++round) {
        std::fprintf(stderr, "blanqor_bench: %s, round %d of %d\n", label.c_str(), round + 1, runs);
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            Contender& contender =
                contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
            contender.Rates.Add(runOnce(contender, round));
        }
    }
}

std::vector<std::vector<std::string>> SizeRows(const std::vector<Contender>& contenders,
                                               std::uint64_t size) {
    const Contender* dd = Find(contenders, "dd bs=1M");
    std::vector<std::vector<std::string>> rows;
    for (const Contender& c : contenders) {
        const Contender* shred = Find(contenders, c.Passes == 1 ? "shred -n 0 -z" : "shred -n 3");
        const bool alone = !c.PassRates.Empty();
        rows.push_back({SizeText(size), c.Name, std::to_string(c.Passes), SpreadText(c.Rates),
                        RatioText(c.Rates.Median(), dd->Rates.Median()),
                        RatioText(c.Rates.Median(), shred->Rates.Median()),
                        alone ? SpreadText(c.PassRates) : "-",
                        alone ? RatioText(c.PassRates.Median(), dd->Rates.Median()) : "-",
                        KibibytesText(c.PeakResidentKiB)});
    }
    return rows;
}

std::vector<std::vector<std::string>> ManyFilesRows(const std::vector<Contender>& contenders,
                                                    int count) {
    std::vector<std::vector<std::string>> rows;
    for (const Contender& c : contenders) {
        const Contender* shred = Find(contenders, c.Passes == 1 ? "shred -n 0 -z -u" : "shred -u");
        rows.push_back({std::to_string(count), c.Name, std::to_string(c.Passes),
                        SpreadText(c.Rates), RatioText(c.Rates.Median(), shred->Rates.Median()),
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
        Measure(contenders, options.Runs, SizeText(size), [&](Contender& c, int round) {
            const Timing timing = RunOnce(c, files, dir, static_cast<std::uint64_t>(round));
            const double mebibytes =
                static_cast<double>(size * static_cast<std::uint64_t>(c.Passes)) / kMiB;
            if (timing.PassSeconds > 0) c.PassRates.Add(mebibytes / timing.PassSeconds);
            return mebibytes / timing.Seconds;
        });
        const auto sizeRows = SizeRows(contenders, size);
        rows.insert(rows.end(), sizeRows.begin(), sizeRows.end());
    }
    return FormatTable({"size", "wiper", "passes", "MiB/s per pass, median (min-max)", "vs dd",
                        "vs shred", "passes alone, MiB/s", "alone vs dd", "peak RSS"},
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
    std::vector<Contender> contenders = ManyFilesContenders();
    const std::string dir = scratch / "many";
    const std::vector<DataFile> files = ManyFiles(dir, options.Files);
    Measure(contenders, options.Runs, std::to_string(options.Files) + " small files",
            [&](Contender& c, int round) {
                return options.Files /
                       RunOnce(c, files, dir, static_cast<std::uint64_t>(round)).Seconds;
            });
    return FormatTable(
        {"files", "wiper", "passes", "files/s, median (min-max)", "vs shred", "peak RSS"},
        ManyFilesRows(contenders, options.Files));
}

void RefuseIfShortOfSpace(const Options& options) {
    std::uint64_t largest = static_cast<std::uint64_t>(options.Files) * 64 * 1024;
    for (std::uint64_t size : options.Sizes) largest = std::max(largest, size);
    const std::uint64_t needed = 2 * largest + 1024 * kMiB;
    const std::uint64_t free = FreeBytes(options.Directory);
    if (free < needed) {
        throw std::runtime_error("only " + SizeText(free / kMiB * kMiB) + " free in " +
                                 options.Directory + ", the benchmark wants " +
                                 SizeText(needed / kMiB * kMiB) + ": refusing to run");
    }
}

int RunBenchmark(const Options& options) {
    RefuseIfShortOfSpace(options);
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    ScratchDir scratch(options.Directory);
    std::cout
        << "Blanqor wipe benchmark in " << std::filesystem::canonical(options.Directory).string()
        << "\nfilesystem: " << DescribeFilesystem(scratch.Path()) << "\nruns: " << options.Runs
        << " per figure, all contenders in turn on fresh files of pseudo-random data,"
           " synced and dropped from the cache before each run\n"
           "MiB/s per pass: file size x passes / wall time of the process (open to exit)\n"
           "vs dd: against dd bs=1M conv=notrunc,fdatasync; vs shred: against shred -n 0 -z"
           " for one pass, shred -n 3 for three (shred -n 0 -z -u and shred -u for many files)\n"
           "passes alone: Blanqor's own time from each file's first pass to the sync that ends"
           " its last, without opening, renaming and erasing\n"
           "peak RSS: ru_maxrss of the wiping process\n\n";
    if (!options.Sizes.empty()) std::cout << SizesTable(options, scratch) << "\n" << std::flush;
    if (options.Files > 0) std::cout << ManyFilesTable(options, scratch) << std::flush;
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
    if (argc >= 2 && std::string(argv[1]) == "--wipe") return WipeMain(argc, argv);
    try {
        return RunBenchmark(Parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "blanqor_bench: %s\n", e.what());
        return 1;
    }
}
