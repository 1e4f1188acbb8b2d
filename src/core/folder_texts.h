// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/folder_walk.h"

namespace blanqor {

// What stays of a dropped folder after its walk, by why.
struct FolderLeftovers {
    LeftCounts Left;                      // entries the walk never touches
    std::uint64_t Files = 0;              // files answered No or not wiped
    std::uint64_t NotRemoved = 0;         // files overwritten whose names could not be removed
    std::uint64_t FoldersHolding = 0;     // folders kept because they hold something
    std::uint64_t FoldersNotRemoved = 0;  // folders emptied that could not be removed

    std::uint64_t Total() const {
        return Left.Total() + Files + NotRemoved + FoldersHolding + FoldersNotRemoved;
    }
};

// "512 bytes", "35.2 MB": decimal units, as file managers show sizes.
std::string SizeText(std::uint64_t bytes);

// The lines under the question for a folder: what it holds, when some
// entries will be left, how many and why, and how many of its files have
// names outside it.
std::vector<std::string> FolderQuestionLines(const FolderCount& count);

// The box at the end of a folder that left something: how many entries of
// `name` were left, then one line for each reason. Empty when nothing was
// left.
std::string FolderLeftText(const std::string& name, const FolderLeftovers& left);

}  // namespace blanqor
