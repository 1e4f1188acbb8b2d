// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/desktop_traces.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Stands in for a size when given to Thumbnail, so the failure mark lands in
// thumbnails/fail/gnome-thumbnail-factory under the same hashed name as the real thumbnails.
constexpr const char* kFailMaker = "fail/gnome-thumbnail-factory";

// Takes ownership of a string GLib allocated: the bytes are copied first and then released with
// g_free, which accepts null. A null result becomes an empty string.
std::string Taken(gchar* text) {
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

// The shared repository hashes a relative URI, not the full one. The name is cut from the escaped
// URI so that the escapes stay in: for "/a/my pic.png" the hashed text is "./my%20pic.png", and
// the result lies in /a/.sh_thumbnails/normal/.
std::string SharedThumbnail(const std::string& path) {
    const std::string uri = UriOf(path);
    const std::string name = uri.substr(uri.rfind('/') + 1);
    return std::filesystem::path(path).parent_path().string() + "/.sh_thumbnails/normal/" +
           ThumbnailNameOf("./" + name);
}

// Only the base name counts here: /a/x.png and /b/x.png both map to x.png.desktop, so Remaining
// cannot tell their "kde" traces apart.
std::string KdeEntry(const std::string& kdePath, const std::string& path) {
    return kdePath + "/" + Taken(g_path_get_basename(path.c_str())) + ".desktop";
}

}  // namespace

// GLib answers null for a path that is not absolute, which Taken turns into an empty string; no
// error is raised.
std::string UriOf(const std::string& path) {
    return Taken(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

std::string ThumbnailNameOf(const std::string& uri) {
    return Taken(g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), -1)) + ".png";
}

// The fixed timestamps make the entry depend on `uri` alone. The URI goes into href as it stands,
// which is the text Remaining searches for.
std::string ListEntry(const std::string& uri) {
    return "  <bookmark href=\"" + uri +
           "\" added=\"2026-12-30T10:00:00.000000Z\" modified=\"2026-12-30T10:00:00.000000Z\" "
           "visited=\"2026-12-30T10:00:00.000000Z\">\n"
           "    <info>\n"
           "      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"image/png\"/>\n"
           "        <bookmark:applications>\n"
           "          <bookmark:application name=\"Image Viewer\" exec=\"&apos;eog %u&apos;\" "
           "modified=\"2026-12-30T10:00:00.000000Z\" count=\"1\"/>\n"
           "        </bookmark:applications>\n"
           "      </metadata>\n"
           "    </info>\n"
           "  </bookmark>\n";
}

// Each entry brings its own line end, so they are joined without separators; empty `entries` give
// a list with no bookmarks.
std::string ListWith(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\"\n"
           "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
           ">\n" +
           entries + "</xbel>";
}

DesktopTraces::DesktopTraces() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/blanqor-home-XXXXXX";
    // mkdtemp overwrites the six X in place, hence the writable buffer; afterwards `pattern` holds
    // the real path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Home = pattern;
    Cache = Home + "/.cache";
    Data = Home + "/.local/share";
    ListPath = Data + "/recently-used.xbel";
    KdePath = Data + "/RecentDocuments";
    // Plant writes straight into these folders and creates only the shared repository itself, so
    // they must exist beforehand.
    for (const std::string& size : kThumbnailSizes) {
        std::filesystem::create_directories(Cache + "/thumbnails/" + size);
    }
    std::filesystem::create_directories(Cache + "/thumbnails/" + kFailMaker);
    std::filesystem::create_directories(KdePath);
    for (const auto& [name, value] :
         {std::pair{"HOME", Home}, {"XDG_CACHE_HOME", Cache}, {"XDG_DATA_HOME", Data}}) {
        const char* before = std::getenv(name);
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        m_saved.emplace_back(name, before != nullptr ? before : "");
        ::setenv(name, value.c_str(), 1);
    }
}

DesktopTraces::~DesktopTraces() {
    for (const auto& [name, value] : m_saved) {
        if (value.empty()) {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing, since an
    // exception leaving a destructor would end the program.
    std::filesystem::remove_all(Home, ignored);
}

std::string DesktopTraces::Thumbnail(const std::string& size, const std::string& uri) const {
    return Cache + "/thumbnails/" + size + "/" + ThumbnailNameOf(uri);
}

void DesktopTraces::Plant(const std::string& path) {
    const std::string uri = UriOf(path);
    const std::string picture = "PNG picture of " + path;
    for (const std::string& size : kThumbnailSizes) WriteFile(Thumbnail(size, uri), picture);
    WriteFile(Thumbnail(kFailMaker, uri), picture);
    // This folder lies beside the file itself; when `path` is outside Home, the destructor does
    // not remove it.
    std::filesystem::create_directories(std::filesystem::path(SharedThumbnail(path)).parent_path());
    WriteFile(SharedThumbnail(path), picture);
    // WriteList builds the whole list from what it is given, so earlier URIs are kept here. An
    // entry wiped from the file in the meantime comes back with the next Plant.
    m_listed.push_back(uri);
    WriteList(m_listed);
    WriteFile(KdeEntry(KdePath, path), "[Desktop Entry]\nIcon=image-png\nName=" + path +
                                           "\nType=Link\nURL[$e]=" + uri +
                                           "\nX-KDE-LastOpenedWith=gwenview\n");
}

// Leaves m_listed alone: URIs passed here directly are not carried into the list that a later
// Plant writes.
void DesktopTraces::WriteList(const std::vector<std::string>& uris) const {
    std::string entries;
    for (const std::string& uri : uris) entries += ListEntry(uri);
    WriteFile(ListPath, ListWith(entries));
}

std::string DesktopTraces::List() const {
    return ReadFile(ListPath);
}

// The order matches the one in which Remaining checks, so the two results can be compared
// directly. A new kind of trace has to be added to Plant, Remaining and here.
std::vector<std::string> DesktopTraces::All() {
    std::vector<std::string> all = kThumbnailSizes;
    all.insert(all.end(), {"fail", "shared", "gtk", "kde"});
    return all;
}

std::vector<std::string> DesktopTraces::Remaining(const std::string& path) const {
    const std::string uri = UriOf(path);
    std::vector<std::string> left;
    for (const std::string& size : kThumbnailSizes) {
        if (Exists(Thumbnail(size, uri))) left.push_back(size);
    }
    if (Exists(Thumbnail(kFailMaker, uri))) left.emplace_back("fail");
    if (Exists(SharedThumbnail(path))) left.emplace_back("shared");
    if (Exists(ListPath) && List().find("href=\"" + uri + "\"") != std::string::npos) {
        left.emplace_back("gtk");
    }
    if (Exists(KdeEntry(KdePath, path))) left.emplace_back("kde");
    return left;
}

}  // namespace blanqor::test
