// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_end.h"

#include <cerrno>

#include "core/display_name.h"
#include "core/hand_over.h"
#include "core/win_const.h"
#include "desktop_api/translation.h"
#include "os/path.h"

namespace blanqor {

// The new name carries no directory, so it lands in the current directory;
// where that fails (another filesystem, a name already taken), or would be
// made inside the dropped folder being emptied, the file is erased under
// its own name. Neither failure is told: the content is gone.
// A name that another file took meanwhile is told, since it still shows.
// The directories changed are synced soon after (DirectorySyncs), so that a
// power cut cannot bring a name back. A name that stays is told, the one it
// has now, since the user would otherwise take the file for gone; once the
// name is gone, so go the desktop's traces of the file's `path`.
void FileEnd::RenameAndErase(const FileInDirectory& file, const FileIdentity& directory,
                             const std::string& path) {
    static const std::string kDeleted = "DELETED.XXX";
    FileInDirectory current = file;
    const bool renamed = !m_eraseInPlace && m_files.Rename(file, kCurrentDirectory, kDeleted) == 0;
    if (renamed) current = {kCurrentDirectory, kDeleted, file.Identity};
    const int erased = m_files.Erase(current);
    m_unsynced.Changed(file.Directory, directory, renamed);
    // An erase that took the name leaves nothing under it to look at.
    const int left = erased == 0 ? ENOENT : m_files.Check(current);
    if (left == 0) {
        const std::string name = DisplayName(current.Name);
        NotRemoved(name, renamed ? name : DisplayName(path), erased);
    } else if (left == ESTALE && erased == ESTALE) {
        const std::string name = DisplayName(current.Name);
        m_shell.FileMessageBox(m_owner, NameTakenText(name), kAppName, MB_OK | MB_ICONINFORMATION,
                               {.Path = renamed ? name : DisplayName(path), .Named = name});
    } else if (m_traces) {
        m_traces->FileGone(file.Directory, directory, file.Name, path);
    }
}

void FileEnd::ErasesEnded(const std::vector<ErasedButLeft>& left) {
    for (const ErasedButLeft& file : left) {
        NotRemoved(DisplayName(BaseName(file.Path)), DisplayName(file.Path), file.Err);
    }
}

// A warning, with the system's reason beneath as the stream's boxes give
// theirs: the user has a name to remove by hand.
void FileEnd::NotRemoved(const std::string& name, const std::string& path, int err) {
    m_shell.FileMessageBox(
        m_owner, Formatted(Tr("%s was overwritten but could not be removed."), {name}), kAppName,
        MB_OK | MB_ICONEXCLAMATION, {.Path = path, .Err = err, .Named = name});
}

void FileEnd::FolderRemoved(int directory, const std::string& name, const std::string& path) {
    if (m_traces) m_traces->FolderGone(directory, name, path);
}

void FileEnd::StartDrop(std::span<const unsigned char> patterns) {
    m_traces.emplace(DesktopHomes::FromEnvironment(), patterns, m_hold);
}

void FileEnd::EndDrop() {
    const std::string left = m_traces ? m_traces->Finish() : "";
    m_traces.reset();
    if (!left.empty()) m_shell.MessageBox(m_owner, left, kAppName, MB_OK | MB_ICONINFORMATION);
}

void FileEnd::NotWiped(const std::string& name, const std::string& path) {
    Stop(Formatted(Tr("%s was not wiped."), {name}), name, path);
}

void FileEnd::ChangedByAnother(const std::string& name, const std::string& path) {
    Stop(Formatted(Tr("%s was changed by another program while it was wiped; its old content may "
                      "survive."),
                   {name}),
         name, path);
}

void FileEnd::Replaced(const std::string& name, const std::string& path) {
    Stop(ReplacedText(name), name, path);
}

void FileEnd::ChangedSinceDropped(const std::string& name, const std::string& path) {
    Stop(ChangedSinceDroppedText(name), name, path);
}

void FileEnd::Stop(const std::string& text, const std::string& name, const std::string& path) {
    m_shell.MessageBeep(MB_ICONHAND);
    m_shell.FileMessageBox(m_owner, text, kAppName, MB_OK | MB_ICONSTOP,
                           {.Path = path, .Named = name});
}

}  // namespace blanqor
