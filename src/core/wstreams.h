// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "desktop_api/buf_stream.h"
#include "desktop_api/shell.h"

namespace blanqor {

// The buffered file stream that tells the user of every failure at once, in a
// box with the DOS error code, the file and the system's reason, so that its
// users only test Status.
class TBufStr2 : public TBufStream {
  public:
    // `path`: the whole path the user knows the file by, for its boxes; where
    // empty, they name it by file.Name.
    TBufStr2(Shell& shell, FileSystem& files, const FileInDirectory& file, unsigned mode,
             std::uint16_t size, const std::string& path = {});
    // Closes the file, telling of a failure of the last flush or the close.
    ~TBufStr2() override;

    void Error(int code, int info) override;
    void DisplayError();

  private:
    Shell& m_shell;
    std::string m_path;
};

// The stream's box for `status` and `errorInfo`, after the stop beep, with
// the file and the reason beneath; none for the statuses that show no box.
// Also for a file refused before its stream could be made.
void ShowStreamError(Shell& shell, int status, int errorInfo, const FileTrouble& trouble);

// The text of the box for a stream status and error code; empty for the
// statuses that show no box.
std::string StreamErrorText(int status, int errorInfo);

}  // namespace blanqor
