// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace blanqor {

// The local files named by a drop's text/uri-list (RFC 2483): one URI a line,
// lines of '#' comments. A "file:" URI names a local file when it has no
// host, the host "localhost" or `hostName`; its path is percent-decoded into
// the bytes the filesystem names the file by. Anything else is left out: other
// schemes, other hosts, relative or empty paths, an encoded zero byte, a
// control byte or zero byte left unencoded, and a URI with a query or
// fragment, whose path a sender may have left unencoded.
std::vector<std::string> LocalFilePaths(std::string_view uriList, std::string_view hostName);

}  // namespace blanqor
