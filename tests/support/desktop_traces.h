// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace blanqor::test {

// The thumbnail folders of the user's cache, in the order Remaining names them.
inline const std::vector<std::string> kThumbnailSizes = {"normal", "large", "x-large", "xx-large"};

// A home of the test's own with the desktop's traces of files, as file
// managers, thumbnailers and file choosers leave them: HOME, XDG_CACHE_HOME
// and XDG_DATA_HOME point into it for its lifetime and are restored after.
class DesktopTraces {
  public:
    DesktopTraces();
    DesktopTraces(const DesktopTraces&) = delete;
    DesktopTraces& operator=(const DesktopTraces&) = delete;
    ~DesktopTraces();

    // Leaves every trace of the file or folder at the absolute `path`: a
    // thumbnail in each size and a failure mark in the cache, one in the
    // shared repository beside it, an entry in GTK's recently-used list and
    // one among KDE's recent documents. Each thumbnail holds `path`'s name.
    void Plant(const std::string& path);
    // The traces of `path` still there: "normal" … "xx-large", "fail",
    // "shared", "gtk", "kde".
    std::vector<std::string> Remaining(const std::string& path) const;
    // Every trace Plant leaves.
    static std::vector<std::string> All();

    // The thumbnail of `uri` in the cache's folder `size` ("fail/<maker>" too).
    std::string Thumbnail(const std::string& size, const std::string& uri) const;
    // Writes GTK's list with an entry for each URI, as GLib writes it.
    void WriteList(const std::vector<std::string>& uris) const;
    // GTK's list as it is now.
    std::string List() const;

    std::string Home;
    std::string Cache;
    std::string Data;
    std::string ListPath;
    std::string KdePath;

  private:
    std::vector<std::string> m_listed;
    std::vector<std::pair<std::string, std::string>> m_saved;  // variable, value before
};

// The URI of the absolute `path` as the desktop spells it, by GLib.
std::string UriOf(const std::string& path);
// A thumbnail's file name: the MD5 of `uri` in hex and ".png", by GLib.
std::string ThumbnailNameOf(const std::string& uri);
// One entry of GTK's list for `uri`, as GLib writes it, indented, with its
// line end.
std::string ListEntry(const std::string& uri);
// GTK's list holding `entries` (each as ListEntry writes it).
std::string ListWith(const std::string& entries);

}  // namespace blanqor::test
