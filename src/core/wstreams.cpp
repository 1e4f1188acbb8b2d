// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wstreams.h"

#include "core/display_name.h"
#include "core/win_const.h"
#include "desktop_api/translation.h"

namespace blanqor {

// A buffered file stream that tells the user of a failure in a message box as soon as it is
// reported. Error lets the base class take the failure, then DisplayError turns the stream's state
// into text through StreamErrorText. ShowStreamError also serves callers that failed before they
// had a stream. An empty path falls back to the bare file name in the box.
TBufStr2::TBufStr2(Shell& shell, FileSystem& files, const FileInDirectory& file, unsigned mode,
                   std::uint16_t size, const std::string& path)
    : TBufStream(files), m_shell(shell), m_path(path.empty() ? file.Name : path) {
    Init(file, mode, size);
}

TBufStr2::~TBufStr2() {
    // Closed here rather than left to the base destructor, while m_shell and m_path still exist
    // for a failure to be shown.
    Close();
}

void TBufStr2::Error(int code, int info) {
    // Comes first because DisplayError reads the stored Status and ErrorInfo, not these arguments.
    TBufStream::Error(code, info);
    DisplayError();
}

void TBufStr2::DisplayError() {
    ShowStreamError(m_shell, Status, ErrorInfo, {DisplayName(m_path), SystemError});
}

void ShowStreamError(Shell& shell, int status, int errorInfo, const FileTrouble& trouble) {
    const std::string text = StreamErrorText(status, errorInfo);
    // A status without a text, such as stOk, gives neither sound nor box.
    if (text.empty()) return;
    shell.MessageBeep(MB_ICONHAND);
    shell.FileMessageBox(kNoWindow, text, kAppName, MB_OK | MB_ICONSTOP, trouble);
}

// For stWriteError and 5 the untranslated text is "Error writing to stream", a carriage return and
// "Dos error n.5". The number is narrowed to a signed short, so 65535 shows as -1.
std::string StreamErrorText(int status, int errorInfo) {
    const char* first = nullptr;
    switch (status) {
        case stError:
            first = Tr("Access error");
            break;
        case stInitError:
            first = Tr("Cannot initialize stream");
            break;
        case stReadError:
            first = Tr("Error reading stream");
            break;
        case stWriteError:
            first = Tr("Error writing to stream");
            break;
        default:
            return {};
    }
    // TRANSLATORS: %s is the number of the error, as "5".
    return std::string(first) + "\r" +
           Formatted(Tr("Dos error n.%s"), {std::to_string(static_cast<short>(errorInfo))});
}

}  // namespace blanqor
