// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/kde_recent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <sstream>

#include "os/file_uri.h"

namespace blanqor {
namespace {

// An entry is a few hundred bytes; what is longer is no entry of KDE's.
constexpr std::size_t kMostEntryBytes = 64 << 10;

// KConfig's expansion of a value whose key carries "[$e]": "$$" is a "$",
// and the home folder is written "$HOME" (or "${HOME}").
std::string Expanded(const std::string& value, const std::string& home) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value.compare(i, 2, "$$") == 0) {
            out += '$';
            ++i;
        } else if (value.compare(i, 7, "${HOME}") == 0) {
            out += home;
            i += 6;
        } else if (value.compare(i, 5, "$HOME") == 0) {
            out += home;
            i += 4;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string LocalPath(const std::string& url) {
    if (url.starts_with('/')) return url;
    if (!url.starts_with("file:")) return {};
    return PathOfUri(url);
}

std::string ReadEntry(const TraceDirectory& directory, const std::string& name) {
    const int fd =
        ::openat(directory.Handle(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text(kMostEntryBytes, '\0');
    struct stat st {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

}  // namespace

std::string KdeRecentPath(const std::string& text, const std::string& home) {
    std::istringstream lines(text);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.starts_with("URL=")) {
            return LocalPath(line.substr(4));
        } else if (inEntry && line.starts_with("URL[$e]=")) {
            return LocalPath(Expanded(line.substr(8), home));
        }
    }
    return {};
}

std::unordered_multimap<std::string, std::string> ReadKdeRecent(const TraceDirectory& directory,
                                                                const std::string& home) {
    std::unordered_multimap<std::string, std::string> entries;
    for (const std::string& name : NamesIn(directory)) {
        if (!name.ends_with(".desktop")) continue;
        std::string path = KdeRecentPath(ReadEntry(directory, name), home);
        if (!path.empty()) entries.emplace(std::move(path), name);
    }
    return entries;
}

}  // namespace blanqor
