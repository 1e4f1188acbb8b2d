// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/file_uri.h"

#include <glib.h>

#include <memory>

namespace blanqor {
namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

std::string Take(gchar* text) {
    const GText owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

constexpr std::string_view kRootUri = "file:///";

}  // namespace

std::string CanonicalPath(const std::string& path, const std::string& base) {
    return Take(g_canonicalize_filename(path.c_str(), base.c_str()));
}

std::string CurrentDirectoryPath() {
    return Take(g_get_current_dir());
}

std::string FileUri(const std::string& path) {
    return Take(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

std::string EscapedName(const std::string& name) {
    const std::string uri = FileUri("/" + name);
    return uri.size() > kRootUri.size() ? uri.substr(kRootUri.size()) : std::string();
}

std::string PathOfUri(const std::string& uri) {
    gchar* host = nullptr;
    std::string path = Take(g_filename_from_uri(uri.c_str(), &host, nullptr));
    const std::string hostName = Take(host);
    return hostName.empty() || hostName == "localhost" ? path : std::string();
}

std::string ThumbnailName(std::string_view uri) {
    return Take(g_compute_checksum_for_data(
               G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(uri.data()), uri.size())) +
           ".png";
}

}  // namespace blanqor
