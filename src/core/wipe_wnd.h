// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ahead_of_turn.h"
#include "core/file_end.h"
#include "core/folder_wipe.h"
#include "core/free_space_wipe.h"
#include "core/progress_report.h"
#include "core/storage_caution.h"
#include "core/wipe_desk.h"
#include "core/wipe_gate.h"
#include "core/wstreams.h"
#include "desktop_api/drop.h"
#include "desktop_api/window.h"
#include "os/byte_file.h"
#include "os/file_system.h"

namespace blanqor {

// The settings file, in the current directory.
inline constexpr const char* kOptionsFileName = "BLANQOR.OPT";
inline constexpr std::uint16_t kKilobyte = 1024;
inline constexpr std::uint16_t kDefaultCacheSize = 4096;

// The main window: the drop target, the owner of the settings and of the
// stream on the file being wiped. What the wipe has grown beyond one file
// after another lives in collaborators of its own: the passes
// (PassRoutine), the files ahead of their turn (AheadOfTurn), a dropped
// folder (FolderWipe), the rename and erase (FileEnd), the hold and the
// abort (WipeGate) and the progress (ProgressReport).
//
// WipeFiles may run on a thread of its own while the desktop thread asks
// CanClose: the flags and settings that both read are atomic, and Abort is
// the one way the desktop thread acts on a wipe in progress.
class TWipeWnd : public TWindow {
  public:
    TWipeWnd(const std::string& title, Shell& shell, FileSystem& files, WipeDesk desk = {});
    ~TWipeWnd() override;

    bool CanClose() override;
    // WM_DROPFILES: the drop whose address the message carries.
    void WipeFiles(TMessage& message) { WipeDrop(DropFromMessage(message)); }
    std::string GetClassName() const override;
    void GetWindowClass(TWndClass& windowClass) const override;
    void WMSysCommand(TMessage& message);
    void SetupWindow() override;

    // Wipes the files of `drop` in order, each after its question unless All
    // Files was answered in this drop, and finishes the drop.
    void WipeDrop(HDrop drop);
    // Result: whether the file's content was overwritten. At its turn the
    // file must still be as `expected` says (as it was handed over, unless
    // it was written ahead of its turn).
    bool WipeFile(const DroppedFile& file, const FileState& expected);
    // Wipes the free space of the filesystem that holds the folder of
    // `request`, after its question, with the passes of the settings.
    void WipeFreeSpace(const FreeSpaceRequest& request);
    void DisposeAll();
    void About();
    void SetOptions();
    // The settings from OptionsFile; the defaults stay where it is missing
    // or not exactly three bytes long.
    void LoadOptions();
    // Writes the settings to OptionsFile. A failure is told in a box and
    // leaves the file as it was and the settings applied for this run.
    void SaveOptions();

    // Stops the wipe in progress: the write under way (at most a batch,
    // TBufStream::kBatchBytes) finishes, the file is closed with what was
    // still pending in the stream dropped, and nothing more of it or of the
    // drop is written, renamed or erased. Final for the life of the window.
    // The desktop's traces of the files already gone still go (TraceWipes).
    void Abort() { m_gate.Abort(); }
    bool Aborted() const { return m_gate.Aborted(); }
    // Held while CanClose asks whether to abort: the wipe goes no further
    // until the answer.
    WipeHold& Hold() { return m_gate.Hold(); }

    // True while one file of a drop is handled: a close asks first.
    std::atomic<bool> Wiping{false};
    // The stream open on the file being wiped; null when no file is open.
    std::unique_ptr<TBufStr2> FileToWipe;
    // Secure Wipe: three passes (0xFF, 0x00, 0xF6) instead of one of 0xFF.
    std::atomic<bool> SecureWipe{true};
    // Ask about each file of this drop; set by every drop, cleared by All Files.
    bool Confirmation = false;
    // No Beep: no question sound before the question.
    std::atomic<bool> Mute{false};
    // The settings file BLANQOR.OPT in the current directory.
    TByteFile OptionsFile{kOptionsFileName};
    // The stream's write buffer in bytes; the file and the dialog count kilobytes.
    std::atomic<std::uint16_t> CacheSize{kDefaultCacheSize};

  private:
    // Asks for a folder and hands it to the desktop to wait its turn.
    void ChooseFreeSpace();
    // The file `target`, in the directory `directory`, at its turn, where it
    // is still as `expected` says, if it says anything; `path` is the whole
    // path the user knows it by. Result: whether the file's content was
    // overwritten.
    bool WipeFileIn(const FileInDirectory& target, const FileIdentity& directory,
                    const std::string& path, const std::optional<FileState>& expected);
    // `name` as the question shows it, `path` the whole path shown with it.
    bool Confirm(const std::string& name, const std::string& path, const StorageFindings& storage,
                 const std::vector<std::string>& contents = {});

    FileSystem& m_files;
    std::function<bool()> m_dropsWaiting;
    std::function<void(const std::string&)> m_freeSpaceChosen;
    WipeGate m_gate;
    ProgressReport m_progress;
    FileEnd m_end;
    AheadParts m_ahead;
    FolderWipe m_folders;
};

}  // namespace blanqor
