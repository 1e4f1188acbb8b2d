// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/drop_traces.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "core/display_name.h"
#include "desktop_api/translation.h"
#include "os/file_uri.h"
#include "os/kde_recent.h"
#include "os/recent_list.h"

namespace blanqor {
namespace {

constexpr std::array<const char*, 4> kSizes = {"normal", "large", "x-large", "xx-large"};
constexpr const char* kRecentList = "recently-used.xbel";
// As many traces are overwritten at once as small files are in flight.
constexpr std::size_t kTraceThreads = 64;

// The paths the desktop may know the file by: the one the user gave, made
// absolute against `current` and clean as GIO makes it, and the one the
// kernel knows for its directory, links resolved.
std::vector<std::string> PathsOf(const std::string& current, const std::string& held,
                                 const std::string& name, const std::string& path) {
    std::vector<std::string> paths = {CanonicalPath(path, current)};
    if (!held.empty()) {
        std::string real = CanonicalPath(held + "/" + name, current);
        if (real != paths.front()) paths.push_back(std::move(real));
    }
    return paths;
}

}  // namespace

DropTraces::DropTraces(DesktopHomes homes, std::span<const unsigned char> patterns, WipeHold& hold)
    : m_homes(std::move(homes)), m_hold(hold), m_wipes(patterns, kTraceThreads, hold) {}

void DropTraces::FileGone(int directory, const FileIdentity& identity, const std::string& name,
                          const std::string& path) {
    Open();
    LookAt(directory, identity);
    const std::vector<std::string> paths = PathsOf(m_current, m_directory->Held, name, path);
    RemoveThumbnails(paths);
    RemoveSharedThumbnails(name);
    Unlist(paths);
}

// The files of a drop come mostly one folder after another: its path and
// its shared repository are looked up once for all of its files. A shared
// repository is made where pictures are prepared for others to see, not
// while a drop empties the folder.
void DropTraces::LookAt(int directory, const FileIdentity& identity) {
    if (m_directory && identity != FileIdentity{} && m_directory->Identity == identity) return;
    m_directory = Directory{.Identity = identity, .Held = HeldDirectoryPath(directory)};
    TraceDirectory shared;
    if (OpenTraceDirectory(directory, m_directory->Held, ".sh_thumbnails", shared) != 0) return;
    for (const char* size : kSizes) {
        TraceDirectory folder;
        if (OpenTraceDirectory(shared.Handle(), shared.Path, size, folder) != 0) continue;
        m_directory->Shared.push_back(std::make_shared<const TraceDirectory>(std::move(folder)));
    }
}

void DropTraces::FolderGone(int directory, const std::string& name, const std::string& path) {
    Open();
    Unlist(PathsOf(m_current, HeldDirectoryPath(directory), name, path));
}

// Everything is found once, at the first file gone: a drop whose files
// are all kept reads nothing.
void DropTraces::Open() {
    if (m_opened) return;
    m_opened = true;
    m_reading = std::async(std::launch::async, [homes = m_homes] { return ReadLists(homes); });
    OpenThumbnails();
}

void DropTraces::OpenThumbnails() {
    TraceDirectory cache;
    TraceDirectory thumbnails;
    if (m_homes.Cache.empty() || OpenHomeDirectory(m_homes.Cache, cache) != 0 ||
        OpenTraceDirectory(cache.Handle(), cache.Path, "thumbnails", thumbnails) != 0) {
        return;
    }
    const auto add = [this](const TraceDirectory& in, const std::string& name) {
        TraceDirectory folder;
        const int err = OpenTraceDirectory(in.Handle(), in.Path, name, folder);
        if (err == 0) m_thumbnails.Add(std::make_shared<const TraceDirectory>(std::move(folder)));
        if (err == ELOOP) m_unsearched.push_back(in.Path + "/" + name);
    };
    for (const char* size : kSizes) add(thumbnails, size);
    TraceDirectory fail;
    if (OpenTraceDirectory(thumbnails.Handle(), thumbnails.Path, "fail", fail) == 0) {
        for (const std::string& maker : FoldersIn(fail)) add(fail, maker);
    }
}

DropTraces::Lists DropTraces::ReadLists(const DesktopHomes& homes) {
    Lists lists;
    if (homes.Data.empty() || OpenHomeDirectory(homes.Data, lists.Data) != 0) return lists;
    lists.State = ReadRecentPaths(lists.Data, kRecentList, lists.Listed);
    TraceDirectory kde;
    if (OpenTraceDirectory(lists.Data.Handle(), lists.Data.Path, "RecentDocuments", kde) == 0) {
        lists.Kde = std::make_shared<TraceDirectory>(std::move(kde));
        lists.KdeEntries = ReadKdeRecent(*lists.Kde, homes.Home);
    }
    return lists;
}

bool DropTraces::ListsRead() {
    if (m_lists) return true;
    if (!m_reading.valid() ||
        m_reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    m_lists = m_reading.get();
    for (const std::string& path : m_goneUnread) UnlistNow(path);
    std::vector<std::string>().swap(m_goneUnread);
    return true;
}

void DropTraces::RemoveThumbnails(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const std::string thumbnail = ThumbnailName(FileUri(path));
        for (const auto& folder : m_thumbnails.Holding(thumbnail)) {
            m_wipes.Wipe(folder, thumbnail);
            m_thumbnails.Taken(folder, thumbnail);
        }
    }
}

// A shared repository names a thumbnail by the file's name alone, as
// "./name" or, in its first form, as "name", both URI-encoded.
void DropTraces::RemoveSharedThumbnails(const std::string& name) {
    if (m_directory->Shared.empty()) return;
    const std::string uri = EscapedName(name);
    const std::array<std::string, 2> names = {ThumbnailName("./" + uri), ThumbnailName(uri)};
    for (const auto& folder : m_directory->Shared) {
        for (const std::string& thumbnail : names) WipeIfThere(folder, thumbnail);
    }
}

// GTK's entries wait for the rewrite at the end; KDE's, each a file of its
// own, are overwritten like a thumbnail, since each holds the name. Until
// the lists are read, the paths wait for them.
void DropTraces::Unlist(const std::vector<std::string>& paths) {
    if (!ListsRead()) {
        m_goneUnread.insert(m_goneUnread.end(), paths.begin(), paths.end());
        return;
    }
    for (const std::string& path : paths) UnlistNow(path);
}

void DropTraces::UnlistNow(const std::string& path) {
    if (m_lists->Listed.contains(path)) m_unlisted.insert(path);
    const auto [first, last] = m_lists->KdeEntries.equal_range(path);
    for (auto entry = first; entry != last; ++entry) WipeIfThere(m_lists->Kde, entry->second);
    m_lists->KdeEntries.erase(first, last);
}

void DropTraces::WipeIfThere(const std::shared_ptr<const TraceDirectory>& directory,
                             const std::string& name) {
    if (Present(*directory, name)) m_wipes.Wipe(directory, name);
}

std::string DropTraces::Finish() {
    if (!m_opened) return {};
    if (m_reading.valid()) m_reading.wait();
    ListsRead();
    TraceWipes::Ends ends = m_wipes.Wait();
    m_hold.Wait();
    for (const auto& folder : ends.Changed) SyncTraceDirectory(*folder);
    const std::string list = m_lists->Data.Path + "/" + kRecentList;
    if (!m_unlisted.empty()) {
        int removed = 0;
        const int err = RemoveRecentEntries(m_lists->Data, kRecentList, m_unlisted, removed);
        if (err != 0) ends.Stayed[list] += m_unlisted.size();
    }
    const bool unread = m_lists->State != 0 && m_lists->State != ENOENT;
    return TracesLeftText(ends.Stayed, unread ? list : "", m_unsearched);
}

std::string TracesLeftText(const std::map<std::string, std::size_t>& stayed,
                           const std::string& unreadList,
                           const std::vector<std::string>& unsearched) {
    std::string text;
    std::size_t total = 0;
    for (const auto& [where, count] : stayed) total += count;
    const auto line = [&text](const std::string& more) {
        text += (text.empty() ? "" : "\n") + more;
    };
    if (total > 0) {
        line(Formatted(TrN("%s trace of the wiped files could not be removed:",
                           "%s traces of the wiped files could not be removed:", total),
                       {GroupedNumber(total)}));
        // TRANSLATORS: how many of those traces stayed in a place, and the
        // place, as in "2 in ~/.cache/thumbnails/normal".
        for (const auto& [where, count] : stayed)
            line(Formatted(TrN("%s in %s", "%s in %s", count),
                           {GroupedNumber(count), DisplayName(where)}));
    }
    if (!unreadList.empty()) {
        line(Formatted(
            Tr("%s could not be read; it was left as it was and may still name the wiped files."),
            {DisplayName(unreadList)}));
    }
    for (const std::string& folder : unsearched) {
        line(Formatted(Tr("%s is a link and was not searched for thumbnails."),
                       {DisplayName(folder)}));
    }
    return text;
}

}  // namespace blanqor
