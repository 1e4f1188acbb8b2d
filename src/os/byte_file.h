// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace blanqor {

// The operation at which a replacement of a byte file stopped.
enum class FileStep { Create, Write, Close };

struct FileFailure {
    int Err = 0;  // errno; 0: no failure
    FileStep Step = FileStep::Create;
};

// A small file of bytes, read whole and replaced whole. Its name carries no
// directory, so it lives in the current directory.
class TByteFile {
  public:
    explicit TByteFile(std::string name) : Name(std::move(name)) {}

    // The content, when the name leads to a regular file of exactly `size`
    // bytes that can be read, owned by this user or root, that neither group
    // nor others may write; never blocks on a FIFO or device of that name.
    std::optional<std::string> ReadExactly(std::size_t size) const;

    // Replaces the file by one holding exactly `bytes`, or leaves it as it
    // was. An existing file must be a regular file that may be written (the
    // check a writing open makes, so read-only files, mounts and immutable
    // files are refused); its mode and, where allowed, its owner are kept.
    // An existing file that ReadExactly would not read for its owner or mode
    // is replaced by one of this user's own that it would read, with the
    // mode of a new file: 0644 less the umask.
    // The new content is written to a file beside it and synced before it
    // takes the name, so a failure midway never truncates the old content.
    // Creating the new file, and checking the existing one, is FileStep::Create;
    // writing and syncing is Write; closing and renaming over is Close.
    FileFailure Replace(const std::string& bytes) const;

    std::string Name;
};

}  // namespace blanqor
