// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace blanqor {

enum class IoDirection { Read, Write };

// The DOS error code that the user sees for an errno value. EIO is 29 (write
// fault) or 30 (read fault) depending on the direction of the transfer.
int DosErrorCode(int err, IoDirection direction);

// ENOSPC, EDQUOT and EFBIG: the file could not grow. The stream reports these
// like a short write, as "Error writing to stream" with the code 0.
bool IsDiskFull(int err);

// The run time's number for a failed write to a file: 101 (disk write error)
// when the disk is full, the DOS code otherwise.
int RuntimeErrorNumber(int err);

}  // namespace blanqor
