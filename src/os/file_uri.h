// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace blanqor {

// A file's names as the desktop keys what it keeps about the file, made by
// GLib, whose spelling the thumbnailers and recently-used lists use.

// `path` made absolute against the directory `base` (an absolute path) and
// cleaned of ".", ".." and doubled slashes the way GIO does before it names
// a file by URI; links are not resolved.
std::string CanonicalPath(const std::string& path, const std::string& base);
// The current directory as GIO makes relative paths absolute against it.
std::string CurrentDirectoryPath();
// The URI of the absolute `path` as g_filename_to_uri writes it: "file://"
// and the path's bytes, percent-encoded where a URI may not hold them.
std::string FileUri(const std::string& path);
// `name` (one path component) percent-encoded as FileUri encodes it.
std::string EscapedName(const std::string& name);
// The local path a "file:" URI names, its percent-encoding undone; empty
// where it names none (another scheme, another host, a broken escape).
std::string PathOfUri(const std::string& uri);
// The name of a thumbnail of the URI `uri`: its MD5 in hex, and ".png".
std::string ThumbnailName(std::string_view uri);

}  // namespace blanqor
