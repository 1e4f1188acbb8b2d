// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/directory_syncs.h"
#include "core/files_ahead.h"
#include "core/folder_texts.h"
#include "core/seen_in_drop.h"
#include "core/storage_caution.h"
#include "core/wipe_hold.h"
#include "core/wipe_progress.h"
#include "core/wstreams.h"
#include "desktop_api/drop.h"
#include "desktop_api/window.h"
#include "os/byte_file.h"
#include "os/file_system.h"
#include "os/folder_walk.h"

namespace blanqor {

// The settings file, in the current directory.
inline constexpr const char* kOptionsFileName = "BLANQOR.OPT";
inline constexpr std::uint16_t kKilobyte = 1024;
inline constexpr std::uint16_t kDefaultCacheSize = 4096;

// The main window: the drop target, the owner of the settings and of the
// stream on the file being wiped.
//
// WipeFiles may run on a thread of its own while the desktop thread asks
// CanClose: the flags and settings that both read are atomic, and Abort is
// the one way the desktop thread acts on a wipe in progress.
class TWipeWnd : public TWindow {
  public:
    TWipeWnd(const std::string& title, Shell& shell, FileSystem& files);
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
    // Wipes the files below the dropped folder `file`, as if each had been
    // dropped in its place, after a question about the whole folder, and
    // removes the folders that are then empty. Each file and folder below
    // that it hands over is remembered in `seen`: the drop does not come
    // back to it. Result: false, with nothing done, when `file` is no folder
    // (then it is wiped as a file).
    bool WipeFolder(const DroppedFile& file, SeenInDrop& seen);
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
    void Abort() { m_aborted = true; }
    bool Aborted() const { return m_aborted; }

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

    // How long the names that the wipe changed may wait for their
    // directory's sync, so that a drop of many small files pays for it once
    // in a while instead of for every file; the end of the drop syncs them
    // all. Zero syncs after every file.
    std::chrono::milliseconds NameSyncDelay{250};

    // How many small files of a drop are wiped at once once All Files has
    // answered: their syncs then wait for the disk together. Each file still
    // has every pass on the disk before the next and before its rename, and
    // the files are renamed, erased and told about one at a time in the order
    // of the drop. 1: one file after the other.
    std::size_t FilesInFlight = 8;

    // Called on the wiping thread at the start and end of every pass and at
    // least every 100 ms in between; for a file wiped ahead of its turn, at
    // its turn, with its start and its end.
    std::function<void(const WipeProgress&)> OnProgress;
    // Set by a desktop that queues drops for WipeFiles: whether any drop has
    // been taken that is not yet wiped to its end. A close asks about those
    // as about the file being wiped, even between two files.
    std::function<bool()> DropsWaiting;
    // Held while CanClose asks whether to abort: the wipe goes no further
    // until the answer.
    WipeHold Hold;

  private:
    struct Pass {
        std::string Name;  // as shown to the user
        std::int64_t FileSize = 0;
        int Number = 0;
        int Count = 0;
    };

    // Where the walk of a dropped folder stands, for the progress.
    struct FolderProgress {
        std::string Name;  // as shown to the user
        std::uint64_t File = 0;
        std::uint64_t Files = 0;
    };

    // The files a folder's walk has handed over whose turn has not come yet,
    // in the walk's order, each with its number in the walk.
    struct FolderTurns {
        struct File {
            std::uint64_t Turn = 0;
            WalkEntry Entry;
        };
        std::deque<File> Coming;
        std::uint64_t Taken = 0;  // files the walk has handed over so far
    };

    // Result: whether the file's content was overwritten.
    bool WipeFileIn(const FileInDirectory& target, const FileIdentity& directory,
                    const std::string& path, const FileState& expected);
    // Before each step of the wipe: waits while it is held; whether to go on.
    bool Proceed();
    // `name` as the question shows it, `path` the whole path shown with it.
    bool Confirm(const std::string& name, const std::string& path, const StorageFindings& storage,
                 const std::vector<std::string>& contents = {});
    void FolderLeft(const std::string& name, const FolderLeftovers& left);
    bool OverwritePass(unsigned char pattern, const Pass& pass);
    bool RetryWrite(std::int64_t& Pos);
    bool GiveUpPass(const Pass& pass);
    bool AskContinue();
    void Report(const Pass& pass, std::int64_t done);
    void StartAhead(FilesAhead& ahead, HDrop drop, SeenInDrop& seen, unsigned index,
                    unsigned& next) const;
    void FolderAhead(FolderWalk& walk, FilesAhead& ahead, FolderTurns& turns, SeenInDrop& seen,
                     FolderLeftovers& left) const;
    static void TakeStep(const WalkEntry& entry, FilesAhead* ahead, FolderTurns& turns,
                         SeenInDrop& seen, FolderLeftovers& left);
    void FolderFileTurn(FilesAhead& ahead, FolderTurns& turns, SeenInDrop& seen,
                        FolderLeftovers& left);
    AheadOutcome WipeAheadOfTurn(const AheadTarget& target);
    bool QuietPass(TBufStream& stream, unsigned char pattern, std::int64_t fileSize);
    bool FinishAhead(const AheadTarget& target, AheadOutcome outcome, SeenInDrop& seen,
                     FileState& expected);
    void RenameAndErase(const FileInDirectory& file, const FileIdentity& directory);
    void NotWiped(const std::string& name);
    void ChangedByAnother(const std::string& name);
    // The stop sound, then `text` in a box.
    void Stop(const std::string& text);

    FileSystem& m_files;
    DirectorySyncs m_unsynced{m_files};
    std::atomic<bool> m_aborted{false};
    std::chrono::steady_clock::time_point m_lastReport;
    FolderProgress m_folder;  // Name empty outside a folder
    // Within a dropped folder that holds the current directory, where a
    // file is erased under its own name instead of as DELETED.XXX.
    bool m_eraseInPlace = false;
};

}  // namespace blanqor
