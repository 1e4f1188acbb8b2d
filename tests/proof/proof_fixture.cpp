// SPDX-License-Identifier: GPL-3.0-or-later
#include "proof_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace blanqor::test {
namespace {

// Answers the rest of the line after the prefix. An empty result means either that the prefix is
// absent or that nothing follows it; Question treats both as no match and goes on to the next
// event.
std::string Unprefixed(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

// Recurses depth first, with `relative` either empty or starting with a slash. For root "/tmp/t"
// the first call builds rel "/a" and stores it under key "a"; the nested call gets "/a" and stores
// "a/b".
void Walk(const std::string& root, const std::string& relative, Tree& tree) {
    DIR* d = ::opendir((root + relative).c_str());
    // A directory that cannot be opened adds no children; its own entry, stored by the calling
    // level, remains.
    if (d == nullptr) return;
    // The names are collected first so that the directory is closed before the recursion, which
    // keeps one descriptor open at a time however deep the tree is.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        const std::string rel = relative + "/" + name;
        const std::string full = root + rel;
        struct stat st {};
        // lstat describes a symlink itself, so the walk never follows one out of the tree or into
        // a loop. An entry that vanished since readdir is skipped.
        if (::lstat(full.c_str(), &st) != 0) continue;
        Entry entry;
        entry.Inode = st.st_ino;
        if (S_ISREG(st.st_mode)) {
            entry.Kind = 'f';
            entry.Content = ReadFile(full);
        } else if (S_ISDIR(st.st_mode)) {
            entry.Kind = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            entry.Kind = 'l';
            char target[4096];
            // readlink does not terminate the target with a null byte, so the string is built from
            // the returned length.
            const ssize_t n = ::readlink(full.c_str(), target, sizeof target);
            if (n > 0) entry.Content.assign(target, static_cast<std::size_t>(n));
        } else {
            // FIFOs, sockets and devices are recorded without content, because opening a FIFO for
            // reading could block the snapshot.
            entry.Kind = 'o';
        }
        tree[rel.substr(1)] = entry;
        if (entry.Kind == 'd') Walk(root, rel, tree);
    }
}

std::string Describe(const Entry& e) {
    std::ostringstream out;
    out << e.Kind << " inode " << e.Inode << " " << e.Content.size() << " bytes";
    // Content is quoted only for symlink targets and up to 16 bytes, and passed through EventText;
    // larger files show just their size.
    if (e.Kind == 'l' || e.Content.size() <= 16) out << " \"" << EventText(e.Content) << "\"";
    return out.str();
}

}  // namespace

// GoogleTest finds this overload through the namespace of Entry and uses it to print trees when a
// comparison fails.
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << Describe(entry);
}

std::vector<std::string> DriverCommand(const DriverOptions& options,
                                       const std::vector<std::string>& paths,
                                       const std::string& traceLog) {
    std::vector<std::string> argv;
    if (!options.Strace.empty()) {
        // These arguments have to come before the driver's path, since strace takes everything
        // from the first non-option on as the command to run.
        argv = {FindTool("strace"), "-qq", "-e", "signal=none", "-o", traceLog};
        // LeakSanitizer cannot work in a traced process and would end the
        // driver with an error; a sanitized driver checks leaks when not traced.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Keeps the caller's settings and appends one more after a colon: "a=1" becomes
        // "a=1:detect_leaks=0", while an unset or empty variable gives just "detect_leaks=0".
        argv.insert(argv.end(), {"-E", std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                           (asan && *asan ? ":" : "") + "detect_leaks=0"});
        argv.insert(argv.end(), options.Strace.begin(), options.Strace.end());
    }
    argv.insert(argv.end(), {BLANQOR_WIPE_DRIVER, "--passes", std::to_string(options.Passes),
                             "--cache", std::to_string(options.Cache)});
    if (!options.Dialogs.empty()) argv.insert(argv.end(), {"--dialogs", options.Dialogs});
    if (!options.Boxes.empty()) argv.insert(argv.end(), {"--boxes", options.Boxes});
    if (options.Options) argv.push_back("--options");
    if (options.StopAtDialogs) argv.push_back("--stop-at-dialogs");
    if (options.FreeSpace) argv.push_back("--free-space");
    // Zero is a real percentage and is passed on; only negative values, such as the default -1,
    // leave the flag out.
    if (options.AbortAt >= 0)
        argv.insert(argv.end(), {"--abort-at", std::to_string(options.AbortAt)});
    // Ends the options, so that a dropped name such as "-rf" or "--passes" reaches the driver as a
    // path.
    argv.push_back("--");
    argv.insert(argv.end(), paths.begin(), paths.end());
    return argv;
}

DriverRun Finish(ChildProcess& child, const std::string& traceLog, milliseconds timeout) {
    DriverRun run;
    // Waiting comes first, so the lines and the strace log are read after the child has had its
    // time to finish.
    run.Exit = child.Wait(timeout);
    for (const std::string& line : child.Lines) {
        if (line == "done") {
            run.Done = true;
        } else if (line.rfind("pid ", 0) != 0) {
            run.Events.push_back(line);
        }
    }
    // An empty log path means the run was not traced. Otherwise the log is removed here once its
    // text is in the result, so it can be read only once.
    if (!traceLog.empty()) {
        run.Trace = ReadFile(traceLog);
        ::unlink(traceLog.c_str());
    }
    return run;
}

DriverRun RunDriver(const DriverOptions& options, const std::vector<std::string>& paths,
                    milliseconds timeout) {
    // The same path goes to strace through DriverCommand and to Finish, which reads and deletes
    // the log.
    const std::string log = options.Strace.empty() ? std::string() : NewLogPath();
    ChildProcess child(DriverCommand(options, paths, log),
                       {.Cwd = options.Cwd, .BeforeExec = options.BeforeExec});
    return Finish(child, log, timeout);
}

std::string DriverRun::Describe() const {
    std::string text = "the driver " + Exit.Describe() + (Done ? "" : " before its drop ended");
    for (const std::string& e : Events) text += "\n  " + e;
    return text;
}

std::string NobodySkipReason() {
    // Every directory on the way and the driver itself must let others in.
    const std::string driver = BLANQOR_WIPE_DRIVER;
    // Checks each parent in turn, starting after the root slash: for "/opt/b/driver" that is
    // "/opt", then "/opt/b". On a directory the execute bit for others is the right to pass
    // through it.
    for (auto slash = driver.find('/', 1); slash != std::string::npos;
         slash = driver.find('/', slash + 1)) {
        struct stat st {};
        if (::stat(driver.substr(0, slash).c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            return driver.substr(0, slash) +
                   " is closed to other users, so nobody cannot run the driver";
        }
    }
    struct stat st {};
    if (::stat(driver.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
        return driver + " cannot be run by other users";
    }
    return {};
}

std::vector<std::string> BoxTexts(const std::vector<std::string>& events) {
    std::vector<std::string> boxes;
    for (const std::string& e : events) {
        if (e.rfind("box ", 0) == 0) boxes.push_back(e.substr(4));
    }
    return boxes;
}

std::string Question(const std::vector<std::string>& events) {
    for (const std::string& e : events) {
        // The event "dialog DIALOG_1 a.txt ?" yields "a.txt ?". Later dialogs are not looked at.
        if (std::string rest = Unprefixed(e, "dialog DIALOG_1 "); !rest.empty()) return rest;
    }
    return "(no dialog)";
}

std::string StraceSkipReason() {
    if (FindTool("strace").empty()) return "strace is not installed";
    // The trial run happens once per process, on the first call that finds strace, and its answer
    // is kept. It drops no paths, so nothing is wiped.
    static const std::string reason = [] {
        // Tracing needs ptrace, which containers may forbid.
        const DriverRun run = RunDriver({.Dialogs = "", .Strace = {"-e", "trace=none"}}, {});
        return run.Done ? std::string() : "strace cannot trace here: " + run.Exit.Describe();
    }();
    return reason;
}

std::string NewLogPath() {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("TMPDIR");
    // The pid separates test processes running at once, and the counter separates calls within
    // one: process 42 gets "/tmp/blanqor-trace-42-0.log", then "-1.log". Only the name is made,
    // not the file.
    return std::string(base != nullptr ? base : "/tmp") + "/blanqor-trace-" +
           std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".log";
}

Tree Snapshot(const std::string& root) {
    Tree tree;
    Walk(root, "", tree);
    return tree;
}

std::string TreeDifference(const Tree& before, const Tree& after) {
    std::ostringstream out;
    // The first pass finds entries that are gone or changed, the second those that are new. A
    // renamed file therefore appears twice, as gone and as new, with the same inode in both lines.
    // Since the inode is part of the comparison, a file replaced by an identical copy on another
    // inode counts as changed.
    for (const auto& [path, entry] : before) {
        const auto it = after.find(path);
        if (it == after.end()) {
            out << "  gone:    " << EventText(path) << " (" << Describe(entry) << ")\n";
        } else if (!(it->second == entry)) {
            out << "  changed: " << EventText(path) << " (" << Describe(entry) << " -> "
                << Describe(it->second) << ")\n";
        }
    }
    for (const auto& [path, entry] : after) {
        if (!before.count(path)) {
            out << "  new:     " << EventText(path) << " (" << Describe(entry) << ")\n";
        }
    }
    return out.str();
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    // Zero stands for a path that cannot be examined. For a symlink the inode is that of the link,
    // not of its target.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void WriteMarked(const std::string& path, std::size_t size, const std::string& marker) {
    std::string bytes;
    // The loop may overshoot by up to one marker less a byte, hence the extra room. For 1048576
    // bytes of a 12-byte marker it stops at 1048584, and the resize cuts the last copy to 4 bytes.
    // The marker must not be empty, or the loop would not advance.
    bytes.reserve(size + marker.size());
    while (bytes.size() < size) bytes += marker;
    bytes.resize(size);
    WriteFile(path, bytes);
    // fsync flushes the file's data whichever descriptor wrote it, so a read-only one is enough
    // after WriteFile has returned.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::fsync(fd), 0) << "fsync " << path;
    ::close(fd);
}

::testing::AssertionResult IsPattern(const std::string& bytes, std::size_t size, char pattern) {
    // The length is compared first, so a short or empty file cannot pass merely because it holds
    // no wrong byte.
    if (bytes.size() != size) {
        return ::testing::AssertionFailure()
               << "holds " << bytes.size() << " bytes instead of " << size;
    }
    if (const auto other = bytes.find_first_not_of(pattern); other != std::string::npos) {
        char text[96];
        // The casts to unsigned char keep a byte such as '\xFF' from being sign-extended and
        // printed as 0xFFFFFFFF.
        std::snprintf(text, sizeof text, "byte %zu is 0x%02X instead of the pattern 0x%02X", other,
                      static_cast<unsigned char>(bytes[other]),
                      static_cast<unsigned char>(pattern));
        return ::testing::AssertionFailure() << text;
    }
    return ::testing::AssertionSuccess();
}

std::size_t CountInImage(const std::string& path, const std::string& marker) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened gives the same 0 as one without the marker, so a caller
    // expecting 0 cannot tell the two apart.
    if (fd < 0) return 0;
    std::size_t count = 0;
    std::string window;
    std::vector<char> chunk(4 << 20);
    for (ssize_t n; (n = ::read(fd, chunk.data(), chunk.size())) > 0;) {
        // New bytes join the tail kept from the previous chunk, so a marker split across two reads
        // is found whole. With a 12-byte marker at most 11 bytes carry over, too few to hold a
        // complete one, so no occurrence is counted twice.
        window.append(chunk.data(), static_cast<std::size_t>(n));
        for (std::size_t at = window.find(marker); at != std::string::npos;
             at = window.find(marker, at + marker.size())) {
            ++count;
        }
        // Keep a tail that could hold the start of a marker cut by the chunk.
        window.erase(0, window.size() - (marker.size() - 1));
    }
    ::close(fd);
    return count;
}

// Judges each log line by its text, without looking at the call's result, so a failed attempt is
// listed too. The prefix tests need the call's name at the start of the line, as strace writes it
// when no pid is put in front.
std::string ChangingCalls(const std::string& trace) {
    std::istringstream lines(trace);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        const bool opensForWriting =
            line.find("open") != std::string::npos && (line.find("O_WRONLY") != std::string::npos ||
                                                       line.find("O_RDWR") != std::string::npos);
        // Anonymous pipes are the driver's output and the sanitizer's own
        // probes of memory; a named FIFO shows its path instead.
        const bool writes =
            line.rfind("write", 0) == 0 && line.find("<pipe:[") == std::string::npos;
        // Prefixes take in the variants as well: "rename" matches renameat and renameat2, "unlink"
        // matches unlinkat, and "pwrite" matches pwrite64, pwritev and pwritev2.
        const bool other = line.rfind("rename", 0) == 0 || line.rfind("unlink", 0) == 0 ||
                           line.rfind("truncate", 0) == 0 || line.rfind("ftruncate", 0) == 0 ||
                           line.rfind("pwrite", 0) == 0 || line.rfind("fallocate", 0) == 0;
        if (opensForWriting || writes || other) found += "  " + line + "\n";
    }
    return found;
}

}  // namespace blanqor::test
