// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/dos_error.h"

#include <cerrno>

namespace blanqor {
namespace {

struct Mapping {
    int Errno;
    int Dos;
};

constexpr int kGeneralFailure = 31;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;

// DosErrorCode searches this list from the top, and an errno that is not in it, 0 included, ends
// as kGeneralFailure. EIO is left out because its code depends on the direction of the transfer.
constexpr Mapping kMappings[] = {
    {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EMFILE, 4},
    {ENFILE, 4},  {EACCES, 5},  {EPERM, 5},        {EROFS, 5}, {EISDIR, 5},
    {ETXTBSY, 5}, {EBADF, 6},   {ENOMEM, 8},
};

}  // namespace

int DosErrorCode(int err, IoDirection direction) {
    if (err == EIO) return direction == IoDirection::Write ? kWriteFault : kReadFault;
    for (const Mapping& m : kMappings) {
        if (m.Errno == err) return m.Dos;
    }
    return kGeneralFailure;
}

bool IsDiskFull(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

int RuntimeErrorNumber(int err) {
    constexpr int kDiskWriteError = 101;
    // The disk-full test has to come first: DosErrorCode lists none of those errors and would
    // answer 31 for them.
    return IsDiskFull(err) ? kDiskWriteError : DosErrorCode(err, IoDirection::Write);
}

}  // namespace blanqor
