// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/trace_wipes.h"
#include "os/desktop_homes.h"
#include "os/file_system.h"
#include "os/file_uri.h"
#include "os/thumbnail_folders.h"
#include "os/trace_files.h"

namespace blanqor {

// What the desktop keeps about the files of one drop besides the files
// themselves, removed as each file's name goes: the thumbnails of its URI
// (the user's cache and a shared repository beside it), overwritten with
// the wipe's patterns like the file; its entries in GTK's recently-used
// list and among KDE's recent documents. The lists are read once, from the
// first file gone on, on a thread of their own beside the wipe, and GTK's
// is rewritten once, at the end of the drop, so that a drop of many files
// costs one reading and one rewrite, and memory grows with the lists, not
// with the drop.
//
// Only the wipe thread calls it; the traces found are overwritten beside
// it (TraceWipes). What could not be removed is counted by where it stayed,
// for the one box at the end of the drop. Every write waits while `hold`
// holds the wipe.
class DropTraces {
  public:
    DropTraces(DesktopHomes homes, std::span<const unsigned char> patterns, WipeHold& hold);

    // The file `name` in the directory `identity` held on `directory`,
    // known to the user as `path`, was wiped and its name is gone.
    void FileGone(int directory, const FileIdentity& identity, const std::string& name,
                  const std::string& path);
    // The folder `name` in the directory held on `directory`, known as
    // `path`, was removed after its files were wiped.
    void FolderGone(int directory, const std::string& name, const std::string& path);
    // Takes the entries of the files gone out of the recently-used list.
    // Result: the text of the box that says what stayed; empty when
    // everything went.
    std::string Finish();

  private:
    // What the recently-used lists name.
    struct Lists {
        TraceDirectory Data;
        int State = 0;  // of the reading of GTK's list: 0, ENOENT, EBADMSG …
        std::unordered_set<std::string> Listed;  // the paths GTK's list names
        std::shared_ptr<const TraceDirectory> Kde;
        std::unordered_multimap<std::string, std::string> KdeEntries;  // path, entry file
    };
    static Lists ReadLists(const DesktopHomes& homes);

    void Open();
    void OpenThumbnails();
    // Whether the lists are read; the paths gone before they were are
    // looked up in them then.
    bool ListsRead();
    // What is known of the directory `identity` held on `directory`, the
    // one of the file gone before where it is the same.
    void LookAt(int directory, const FileIdentity& identity);
    void RemoveThumbnails(const std::vector<std::string>& paths);
    void RemoveSharedThumbnails(const std::string& name);
    void Unlist(const std::vector<std::string>& paths);
    void UnlistNow(const std::string& path);
    // Hands `name` in `directory` to the wipes, where there is such a name.
    void WipeIfThere(const std::shared_ptr<const TraceDirectory>& directory,
                     const std::string& name);

    DesktopHomes m_homes;
    WipeHold& m_hold;
    // What a relative path of the drop is taken against, as GIO would
    // take it: asked once, not for every file.
    std::string m_current = CurrentDirectoryPath();
    bool m_opened = false;
    ThumbnailFolders m_thumbnails;
    std::vector<std::string> m_unsearched;  // thumbnail folders that are links
    std::future<Lists> m_reading;
    std::optional<Lists> m_lists;                // once read
    std::vector<std::string> m_goneUnread;       // paths gone before
    std::unordered_set<std::string> m_unlisted;  // the listed paths gone
    // The directory of the last file gone: its path as the kernel knows it
    // and the folders of the shared repository in it (none, mostly).
    struct Directory {
        FileIdentity Identity;
        std::string Held;
        std::vector<std::shared_ptr<const TraceDirectory>> Shared;
    };
    std::optional<Directory> m_directory;
    TraceWipes m_wipes;
};

// The box's text for `stayed` traces counted by where they are, the GTK
// list `unreadList` that could not be read (empty when it could), and the
// thumbnail folders `unsearched` that are links.
std::string TracesLeftText(const std::map<std::string, std::size_t>& stayed,
                           const std::string& unreadList,
                           const std::vector<std::string>& unsearched);

}  // namespace blanqor
