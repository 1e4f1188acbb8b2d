// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <unordered_map>

#include "os/trace_files.h"

namespace blanqor {

// KDE's recent documents: one desktop entry file per document in
// $XDG_DATA_HOME/RecentDocuments, whose URL key names the document.

// The local path each "*.desktop" file in `directory` names, with the
// file's name; `home` is what "$HOME" stands for in a URL KDE wrote with
// the user's home folder spelt that way.
std::unordered_multimap<std::string, std::string> ReadKdeRecent(const TraceDirectory& directory,
                                                                const std::string& home);

// The local path a KDE desktop entry's text names by its URL key in the
// [Desktop Entry] group, or empty where it names none.
std::string KdeRecentPath(const std::string& text, const std::string& home);

}  // namespace blanqor
