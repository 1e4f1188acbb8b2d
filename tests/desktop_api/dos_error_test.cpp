// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS error number each errno is told as.
#include "desktop_api/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace blanqor::test {
namespace {

// Runs a table of errno values through DosErrorCode, then checks separately which errors
// IsDiskFull recognises.
TEST(DosErrorCode, MapsErrnoToTheNearestDosCode) {
    struct Case {
        int Errno;
        IoDirection Direction;
        int Dos;
    };
    // Several errno values may share one DOS code, as EMFILE and ENFILE share 4. EIO appears twice
    // because its code depends on the direction: 29 for a write, 30 for a read.
    const Case cases[] = {
        {ENOENT, IoDirection::Write, 2},       {ENOTDIR, IoDirection::Write, 3},
        {ENAMETOOLONG, IoDirection::Write, 3}, {EMFILE, IoDirection::Write, 4},
        {ENFILE, IoDirection::Write, 4},       {EACCES, IoDirection::Write, 5},
        {EPERM, IoDirection::Write, 5},        {EROFS, IoDirection::Write, 5},
        {EISDIR, IoDirection::Write, 5},       {ETXTBSY, IoDirection::Write, 5},
        {EBADF, IoDirection::Write, 6},        {ENOMEM, IoDirection::Write, 8},
        {EIO, IoDirection::Write, 29},         {EIO, IoDirection::Read, 30},
    };
    for (const Case& c : cases) EXPECT_EQ(DosErrorCode(c.Errno, c.Direction), c.Dos) << c.Errno;
    for (int err : {ENOSPC, EDQUOT, EFBIG}) EXPECT_TRUE(IsDiskFull(err)) << err;
    // A plain I/O error must not be taken for a full disk.
    EXPECT_FALSE(IsDiskFull(EIO));
}

}  // namespace
}  // namespace blanqor::test
