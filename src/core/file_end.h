// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/directory_syncs.h"
#include "core/drop_traces.h"
#include "core/wipe_hold.h"
#include "desktop_api/shell.h"
#include "os/file_system.h"

namespace blanqor {

// How a file's wipe ends, on the wipe thread: renamed to DELETED.XXX and
// erased, with the names the wipe changed synced soon after and the
// desktop's traces of the file removed (DropTraces), or the box that says
// why not.
class FileEnd {
  public:
    // Boxes are owned by the window whose handle `owner` holds. The names
    // changed may wait `nameSyncDelay` for their directory's sync, so that a
    // drop of many small files pays for it once in a while instead of for
    // every file; zero syncs after every file. The traces wait while `hold`
    // holds the wipe.
    FileEnd(FileSystem& files, Shell& shell, const HWnd& owner, WipeHold& hold,
            std::chrono::milliseconds nameSyncDelay)
        : m_files(files),
          m_shell(shell),
          m_owner(owner),
          m_hold(hold),
          m_nameSyncDelay(nameSyncDelay) {}

    // `file`, in the directory `directory` (held on file.Directory), known
    // to the user as `path`.
    void RenameAndErase(const FileInDirectory& file, const FileIdentity& directory,
                        const std::string& path);
    // The folder `name` in the directory held on `directory`, known as
    // `path`, was removed once its files were wiped.
    void FolderRemoved(int directory, const std::string& name, const std::string& path);
    // The erases of the drop have ended; `left` were overwritten and erased
    // but could not be unlinked afterwards: a box for each.
    void ErasesEnded(const std::vector<ErasedButLeft>& left);
    // A drop begins whose traces are overwritten with `patterns`.
    void StartDrop(std::span<const unsigned char> patterns);
    // The drop has ended: the box that says which traces stayed, if any.
    void EndDrop();
    // The boxes that say why the file `name`, known to the user as `path`
    // (both as the program shows them), stays: not overwritten, changed by
    // another program while it was wiped, found replaced at its turn, or
    // found changed since its drop.
    void NotWiped(const std::string& name, const std::string& path);
    void ChangedByAnother(const std::string& name, const std::string& path);
    void Replaced(const std::string& name, const std::string& path);
    void ChangedSinceDropped(const std::string& name, const std::string& path);

    // Within a dropped folder that holds the current directory, a file is
    // erased under its own name instead of as DELETED.XXX, which would be
    // made in the folder being emptied.
    void EraseInPlace(bool inPlace) { m_eraseInPlace = inPlace; }

    // Syncs the directories whose names changed once the oldest change has
    // waited long enough.
    void SyncIfDue() { m_unsynced.SyncIfDue(m_nameSyncDelay); }
    void SyncAll() { m_unsynced.SyncAll(); }

  private:
    // The box that says the file `name`, known as `path`, was overwritten
    // and stays for `err`.
    void NotRemoved(const std::string& name, const std::string& path, int err);
    // The stop sound, then `text`, which names the file, in a box.
    void Stop(const std::string& text, const std::string& name, const std::string& path);

    FileSystem& m_files;
    Shell& m_shell;
    const HWnd& m_owner;
    WipeHold& m_hold;
    std::chrono::milliseconds m_nameSyncDelay;
    DirectorySyncs m_unsynced{m_files};
    bool m_eraseInPlace = false;
    std::optional<DropTraces> m_traces;  // of the drop being wiped
};

}  // namespace blanqor
