// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/thumbnail_folders.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace blanqor {
namespace {

// Finds which thumbnail folders hold a given name, at first by asking the disk and later from sets
// of names kept in memory. Holding counts its calls; at the threshold Watch opens inotify and
// fills each watched folder's set, and from then on CatchUp drains the waiting events before the
// sets are consulted. KeyOf turns names into set keys for reading, events, lookups and Taken
// alike. A folder's Watch descriptor decides its mode: negative means that the disk is asked.
constexpr std::string_view kSuffix = ".png";
constexpr std::size_t kHexDigits = 32;
constexpr std::uint32_t kMade = IN_CREATE | IN_MOVED_TO;

std::optional<unsigned> HexDigit(char c) {
    // Upper-case digits are refused: they would give the same key as the lower-case name, which is
    // another file.
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

}  // namespace

// None for a name no thumbnail has (a thumbnailer's temporary file, say),
// which is never looked up.
std::optional<ThumbnailFolders::Key> ThumbnailFolders::KeyOf(std::string_view name) {
    if (name.size() != kHexDigits + kSuffix.size() || !name.ends_with(kSuffix)) return std::nullopt;
    Key key{};
    for (std::size_t k = 0; k < kHexDigits; ++k) {
        const std::optional<unsigned> digit = HexDigit(name[k]);
        if (!digit) return std::nullopt;
        // Digits 0 to 15 fill key[0], 16 to 31 key[1], each shifting the earlier ones up: "1f"
        // gives 1, then 1 << 4 | 15 = 31.
        key[k / 16] = key[k / 16] << 4 | *digit;
    }
    return key;
}

void ThumbnailFolders::Add(Folder folder) {
    m_folders.push_back({.Directory = std::move(folder)});
}

std::vector<ThumbnailFolders::Folder> ThumbnailFolders::Holding(const std::string& name) {
    // Equality, not >=, makes this happen once, on the 100th call, which is itself answered from
    // the sets.
    if (++m_lookedUp == kLookedUpFirst) Watch();
    CatchUp();
    const std::optional<Key> key = KeyOf(name);
    std::vector<Folder> holding;
    for (const Watched& folder : m_folders) {
        const bool there = folder.Watch >= 0 ? key && folder.Names.contains(*key)
                                             : Present(*folder.Directory, name);
        if (there) holding.push_back(folder.Directory);
    }
    return holding;
}

void ThumbnailFolders::Taken(const Folder& folder, const std::string& name) {
    const std::optional<Key> key = KeyOf(name);
    // Compares the pointers, not the paths, so `folder` must share the TraceDirectory that was
    // added.
    const auto at =
        std::find_if(m_folders.begin(), m_folders.end(),
                     [&folder](const Watched& each) { return each.Directory == folder; });
    if (key && at != m_folders.end()) at->Names.erase(*key);
}

// Each folder is watched before it is read, so that a name made between the
// two is in the events if not in the reading.
void ThumbnailFolders::Watch() {
    // Non-blocking, so that the read in CatchUp ends once the queue is empty instead of waiting
    // for an event.
    m_events.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_events) return;
    for (Watched& folder : m_folders) {
        // Going through the held descriptor watches that very directory, even if its path has
        // since been renamed or replaced.
        const std::string held = "/proc/self/fd/" + std::to_string(folder.Directory->Handle());
        folder.Watch = ::inotify_add_watch(m_events.Get(), held.c_str(), kMade | IN_ONLYDIR);
        if (folder.Watch >= 0) ReadNames(folder);
    }
}

void ThumbnailFolders::ReadNames(Watched& folder) {
    folder.Names.clear();
    for (const std::string& name : NamesIn(*folder.Directory)) {
        if (const std::optional<Key> key = KeyOf(name)) folder.Names.insert(*key);
    }
}

// Where the kernel dropped events, every folder is read again; a folder
// whose watch ended (it was removed) is looked in by name.
void ThumbnailFolders::CatchUp() {
    if (!m_events) return;
    alignas(inotify_event) std::array<char, std::size_t{16} << 10> buffer;
    for (;;) {
        const ssize_t n = ::read(m_events.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* const text = buffer.data() + at + sizeof event;
            const std::string_view name(text, ::strnlen(text, event.len));
            // Advanced before the event is handled, so that the `continue` below moves on to the
            // next one.
            at += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                for (Watched& folder : m_folders) {
                    if (folder.Watch >= 0) ReadNames(folder);
                }
                // An overflow event carries the descriptor -1, which would match the folders
                // looked in by name.
                continue;
            }
            for (Watched& folder : m_folders) {
                if (folder.Watch != event.wd) continue;
                if ((event.mask & IN_IGNORED) != 0) folder.Watch = -1;
                const std::optional<Key> key = KeyOf(name);
                if (key && (event.mask & kMade) != 0) folder.Names.insert(*key);
            }
        }
    }
}

}  // namespace blanqor
