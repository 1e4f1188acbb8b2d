// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wstreams.h"

#include "core/win_const.h"

namespace blanqor {

TBufStr2::TBufStr2(Shell& shell, FileSystem& files, const std::string& fileName, unsigned mode,
                   std::uint16_t size)
    : TBufStream(files), m_shell(shell) {
    Init(fileName, mode, size);
}

TBufStr2::~TBufStr2() {
    Close();
}

void TBufStr2::Error(int code, int info) {
    TBufStream::Error(code, info);
    DisplayError();
}

void TBufStr2::DisplayError() {
    const std::string text = StreamErrorText(Status, ErrorInfo);
    if (text.empty()) return;
    m_shell.MessageBeep(MB_ICONHAND);
    m_shell.MessageBox(NoWindow, text, AppName, MB_OK | MB_ICONSTOP);
}

std::string StreamErrorText(int status, int errorInfo) {
    const char* first = nullptr;
    switch (status) {
        case stError:
            first = "Access error";
            break;
        case stInitError:
            first = "Cannot initialize stream";
            break;
        case stReadError:
            first = "Error reading stream";
            break;
        case stWriteError:
            first = "Error writing to stream";
            break;
        default:
            return {};
    }
    return std::string(first) + "\rDos error n." + std::to_string(static_cast<short>(errorInfo));
}

}  // namespace blanqor
