// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/recent_list.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "os/file_uri.h"
#include "os/unique_fd.h"

namespace blanqor {
namespace {

constexpr int kReadChunk = 64 << 10;
// How far a cut entry's line is looked at for the indent before it and the
// line end after it.
constexpr std::size_t kLineLook = 256;

// The bytes of one entry in the list, from its start tag's "<" to past its
// end tag's ">".
struct Range {
    std::int64_t Begin = 0;
    std::int64_t End = 0;
};

using EntryFound = std::function<void(const std::string& href, Range)>;

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// Walks the XBEL on `fd` and calls `found` for each entry (the outermost
// "bookmark" elements) with its href and bytes.
class XbelWalk {
  public:
    explicit XbelWalk(EntryFound found) : m_found(std::move(found)) {
        XML_SetUserData(m_parser.get(), this);
        XML_SetElementHandler(m_parser.get(), &XbelWalk::Start, &XbelWalk::End);
        // GLib's parser knows no entities of a list's own, and an entry
        // made by one has no bytes of its own to cut out.
        XML_SetEntityDeclHandler(m_parser.get(), &XbelWalk::EntityDeclared);
    }

    int Run(int fd) {
        for (;;) {
            void* buffer = XML_GetBuffer(m_parser.get(), kReadChunk);
            if (buffer == nullptr) return ENOMEM;
            const ssize_t n = ::read(fd, buffer, kReadChunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (XML_ParseBuffer(m_parser.get(), static_cast<int>(n), n == 0) != XML_STATUS_OK ||
                m_bad) {
                return EBADMSG;
            }
            if (n == 0) return m_sawRoot ? 0 : EBADMSG;
        }
    }

  private:
    static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& walk = *static_cast<XbelWalk*>(data);
        if (walk.m_depth++ == 0) {
            walk.m_sawRoot = std::strcmp(name, "xbel") == 0;
            if (!walk.m_sawRoot) walk.Refuse();
        }
        if (walk.m_entryDepth != 0 || std::strcmp(name, "bookmark") != 0) return;
        const int count = XML_GetCurrentByteCount(walk.m_parser.get());
        walk.m_entryDepth = walk.m_depth;
        walk.m_entry = {XML_GetCurrentByteIndex(walk.m_parser.get()), 0};
        walk.m_entry.End = walk.m_entry.Begin + count;
        walk.m_href.clear();
        for (const XML_Char** at = attributes; at[0] != nullptr; at += 2) {
            if (std::strcmp(at[0], "href") == 0) walk.m_href = at[1];
        }
    }

    static void End(void* data, const XML_Char* /*name*/) {
        auto& walk = *static_cast<XbelWalk*>(data);
        if (walk.m_depth-- == walk.m_entryDepth) {
            walk.m_entryDepth = 0;
            // An empty element's end has no bytes: it ends with its start.
            const int count = XML_GetCurrentByteCount(walk.m_parser.get());
            if (count > 0) walk.m_entry.End = XML_GetCurrentByteIndex(walk.m_parser.get()) + count;
            walk.m_found(walk.m_href, walk.m_entry);
        }
    }

    static void EntityDeclared(void* data, const XML_Char* /*name*/, int /*parameter*/,
                               const XML_Char* /*value*/, int /*length*/, const XML_Char* /*base*/,
                               const XML_Char* /*system*/, const XML_Char* /*public*/,
                               const XML_Char* /*notation*/) {
        static_cast<XbelWalk*>(data)->Refuse();
    }

    void Refuse() {
        m_bad = true;
        XML_StopParser(m_parser.get(), XML_FALSE);
    }

    std::unique_ptr<XML_ParserStruct, ParserDeleter> m_parser{XML_ParserCreate(nullptr)};
    EntryFound m_found;
    int m_depth = 0;
    int m_entryDepth = 0;  // the depth of the entry being read, 0 outside one
    Range m_entry;
    std::string m_href;
    bool m_sawRoot = false;
    bool m_bad = false;
};

int OpenList(const TraceDirectory& directory, const std::string& name, struct stat& st) {
    const int fd =
        ::openat(directory.Handle(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -errno;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -EBADMSG;
    }
    return fd;
}

bool Unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Widens `range` to its whole line where nothing but its indent comes
// before it on the line and nothing but the line's end after it, so that
// the list keeps no blank line where an entry was.
Range WholeLine(int fd, Range range) {
    std::array<char, kLineLook> before{};
    const std::int64_t from = std::max<std::int64_t>(0, range.Begin - std::int64_t{kLineLook});
    const ssize_t nBefore =
        ::pread(fd, before.data(), static_cast<std::size_t>(range.Begin - from), from);
    std::int64_t begin = range.Begin;
    for (ssize_t i = nBefore; i > 0 && (before[i - 1] == ' ' || before[i - 1] == '\t'); --i)
        --begin;
    const bool lineStart = begin == 0 || (begin > from && before[begin - from - 1] == '\n');
    if (!lineStart || nBefore < 0) return range;
    std::array<char, kLineLook> after{};
    const ssize_t nAfter = ::pread(fd, after.data(), after.size(), range.End);
    for (ssize_t i = 0; i < nAfter; ++i) {
        if (after[i] == '\n') return {begin, range.End + i + 1};
        if (after[i] != ' ' && after[i] != '\t' && after[i] != '\r') break;
    }
    return range;
}

bool WriteAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the bytes of `from` that lie outside `cuts` (in order) to `to`.
int CopyWithout(int from, std::int64_t size, const std::vector<Range>& cuts, int to) {
    std::vector<char> buffer(kReadChunk);
    std::int64_t at = 0;
    std::size_t next = 0;
    while (at < size) {
        if (next < cuts.size() && at >= cuts[next].Begin) {
            at = std::max(at, cuts[next++].End);
            continue;
        }
        const std::int64_t stop = next < cuts.size() ? cuts[next].Begin : size;
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(stop - at, kReadChunk));
        const ssize_t n = ::pread(from, buffer.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? EIO : errno;
        if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n)))
            return errno != 0 ? errno : EIO;
        at += n;
    }
    return 0;
}

// A new file beside the list, "<name>.XXXXXX" as GLib names it, with the
// list's permissions.
int CreateBeside(const TraceDirectory& directory, const std::string& name, mode_t mode,
                 std::string& made) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<char, 16> suffix{};
        std::snprintf(suffix.data(), suffix.size(), ".%06x", random() & 0xFFFFFFU);
        made = name + suffix.data();
        const int fd = ::openat(directory.Handle(), made.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, mode & 07777);
            return fd;
        }
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

// One attempt at the rewrite. Result as RemoveRecentEntries; EAGAIN where
// the list changed between its reading and the rename.
int RewriteOnce(const TraceDirectory& directory, const std::string& name,
                const std::unordered_set<std::string>& gone, int& removed) {
    struct stat st {};
    const int opened = OpenList(directory, name, st);
    if (opened < 0) return -opened;
    const UniqueFd list(opened);
    if (!directory.Own || st.st_uid != ::geteuid()) return EPERM;
    std::vector<Range> cuts;
    XbelWalk walk([&](const std::string& href, Range range) {
        if (gone.contains(PathOfUri(href))) cuts.push_back(range);
    });
    if (const int err = walk.Run(list.Get())) return err;
    if (cuts.empty()) return 0;
    for (Range& cut : cuts) cut = WholeLine(list.Get(), cut);
    std::string made;
    const int created = CreateBeside(directory, name, st.st_mode, made);
    if (created < 0) return -created;
    const UniqueFd copy(created);
    int err = CopyWithout(list.Get(), st.st_size, cuts, copy.Get());
    if (err == 0 && ::fsync(copy.Get()) != 0) err = errno;
    struct stat now {};
    if (err == 0 && (::fstatat(directory.Handle(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                     !Unchanged(st, now))) {
        err = EAGAIN;
    }
    if (err == 0 &&
        ::renameat(directory.Handle(), made.c_str(), directory.Handle(), name.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlinkat(directory.Handle(), made.c_str(), 0);
        return err;
    }
    removed = static_cast<int>(cuts.size());
    return SyncTraceDirectory(directory);
}

}  // namespace

int ReadRecentPaths(const TraceDirectory& directory, const std::string& name,
                    std::unordered_set<std::string>& paths) {
    struct stat st {};
    const int opened = OpenList(directory, name, st);
    if (opened < 0) return -opened;
    const UniqueFd list(opened);
    std::unordered_set<std::string> read;
    XbelWalk walk([&](const std::string& href, Range) {
        std::string path = PathOfUri(href);
        if (!path.empty()) read.insert(std::move(path));
    });
    const int err = walk.Run(list.Get());
    // What came before the fault is no reading of the list either.
    if (err == 0) paths.merge(read);
    return err;
}

int RemoveRecentEntries(const TraceDirectory& directory, const std::string& name,
                        const std::unordered_set<std::string>& gone, int& removed) {
    removed = 0;
    // Another program saving the list meanwhile wins; the rewrite starts
    // again from what it saved.
    int err = EAGAIN;
    for (int attempt = 0; attempt < 3 && err == EAGAIN; ++attempt) {
        err = RewriteOnce(directory, name, gone, removed);
    }
    return err;
}

}  // namespace blanqor
