// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "os/trace_files.h"
#include "os/unique_fd.h"

namespace blanqor {

// Where the thumbnails of the user's cache are, by name, for one drop. The
// first files gone look their names up in every folder, a lookup on the
// disk each; once a drop shows itself large, every folder is read once and
// then watched (inotify) for the names made in it since, so that a file
// costs one read of the events instead of a lookup in every folder, and a
// thumbnail made while the drop goes on is still found. Memory grows with
// the thumbnails there are, not with the files. A folder that cannot be
// watched is looked in by name to the end.
class ThumbnailFolders {
  public:
    using Folder = std::shared_ptr<const TraceDirectory>;

    // Names looked up one by one before the folders are read and watched.
    // A lookup costs a few microseconds in each folder, a reading about a
    // tenth of one per thumbnail there: a hundred names pay for reading
    // folders of some ten thousand, and a drop of a few files reads nothing.
    static constexpr std::size_t kLookedUpFirst = 100;

    void Add(Folder folder);
    // The folders holding something under the thumbnail name `name` now.
    std::vector<Folder> Holding(const std::string& name);
    // `name` in `folder` was handed over to be wiped.
    void Taken(const Folder& folder, const std::string& name);

  private:
    // A thumbnail's name, 32 hex digits and ".png", as the 16 bytes it spells.
    using Key = std::array<std::uint64_t, 2>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return key[0]; }
    };
    struct Watched {
        Folder Directory;
        int Watch = -1;  // -1: looked in by name
        std::unordered_set<Key, KeyHash> Names;
    };

    static std::optional<Key> KeyOf(std::string_view name);
    void Watch();
    void ReadNames(Watched& folder);
    // Takes in the names made since the last time.
    void CatchUp();

    std::vector<Watched> m_folders;
    std::size_t m_lookedUp = 0;
    UniqueFd m_events;  // inotify, once the folders are watched
};

}  // namespace blanqor
