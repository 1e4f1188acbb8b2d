// SPDX-License-Identifier: GPL-3.0-or-later
// The error-reporting stream: which box each failure brings, with which code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/wstreams.h"
#include "os/posix_file_system.h"
#include "support/row_name.h"
#include "support/scripted_shell.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// The text follows from the status and the code alone, with no stream opened. The status picks the
// first line, and the code is appended as a signed decimal after a carriage return, so stError
// with -1 ends in "n.-1".
TEST(StreamErrorText, NamesTheFailureAndTheDosCode) {
    struct Case {
        int Status, Info;
        const char* Text;
    };
    // Whether there is any text depends on the status, not on the code: with code 0, stReadError
    // still gives "Dos error n.0", while stGetError, stPutError and stOk give an empty string.
    const Case cases[] = {
        {stError, 29, "Access error\rDos error n.29"},
        {stInitError, 2, "Cannot initialize stream\rDos error n.2"},
        {stInitError, 5, "Cannot initialize stream\rDos error n.5"},
        {stReadError, 0, "Error reading stream\rDos error n.0"},
        {stWriteError, 0, "Error writing to stream\rDos error n.0"},
        {stError, -1, "Access error\rDos error n.-1"},
        {stGetError, 0, ""},
        {stPutError, 0, ""},
        {stOk, 0, ""},
    };
    // The status and code are added to a failure's message because the loop would otherwise not
    // tell which row broke.
    for (const Case& c : cases) {
        EXPECT_EQ(StreamErrorText(c.Status, c.Info), c.Text) << c.Status << "/" << c.Info;
    }
}

struct OpenCase {
    const char* Name;
    // A plain function pointer, so a row's lambda can capture nothing and gets the test's
    // directory as its argument. It sets up the file and returns the path to open.
    std::string (*Prepare)(const TempDir&);
    std::uint16_t Size;
    int Status;
    // Null means the open must succeed without a box.
    const char* Box;
    // The box's file, as shown, in the directory, and the reason.
    const char* Shown = nullptr;
    // The errno value, kept apart from the DOS code in the box's text: a directory reports EISDIR
    // here but 5 there.
    int Err = 0;
};

class StreamOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(StreamOpen, FailureShowsOneBoxAfterTheStopBeep) {
    TempDir dir;
    ScriptedShell shell;
    PosixFileSystem files;
    const OpenCase& c = GetParam();

    // The path must exist in its final state before Identify looks at it, since what Identify
    // records in dropped.File is handed to the stream.
    const std::string path = c.Prepare(dir);
    DroppedFile dropped{.Path = path};
    // Its result is not asserted here, because rows such as Missing have to get as far as the
    // stream for their box to appear.
    files.Identify({&dropped, 1});
    const FileInDirectory file{kCurrentDirectory, path, dropped.File};

    TBufStr2 stream(shell, files, file, stOpenWrite, c.Size);

    EXPECT_EQ(stream.Status, c.Status);
    // Leaving here also keeps the null Shown of a successful row away from the path built below.
    if (c.Box == nullptr) {
        EXPECT_TRUE(shell.Boxes.empty());
        return;
    }
    ASSERT_EQ(shell.Boxes.size(), 1u);
    EXPECT_EQ(shell.Boxes[0].Text, c.Box);
    EXPECT_EQ(shell.Boxes[0].Caption, "Blanqor");
    EXPECT_EQ(shell.Boxes[0].Style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(shell.Boxes[0].Owner, kNoWindow);
    // The whole path is expected, with a line break in a name shown as a backslash and an n, so
    // "two\nlines" stays on one line.
    EXPECT_EQ(shell.Boxes[0].Trouble.Path, dir / c.Shown);
    EXPECT_EQ(shell.Boxes[0].Trouble.Err, c.Err);
    // MB_ICONHAND has the same value as MB_ICONSTOP, 0x10, so the beep matches the box's icon.
    // Comparing the whole list also rules out a second beep.
    EXPECT_EQ(shell.Beeps, std::vector<unsigned>{MB_ICONHAND});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamOpen,
    ::testing::Values(OpenCase{.Name = "Missing",
                               .Prepare = [](const TempDir& d) { return d / "missing"; },
                               .Size = 4096,
                               .Status = stInitError,
                               .Box = "Cannot initialize stream\rDos error n.2",
                               .Shown = "missing",
                               .Err = ENOENT},
                      OpenCase{.Name = "NameWithALineBreak",
                               .Prepare = [](const TempDir& d) { return d / "two\nlines"; },
                               .Size = 4096,
                               .Status = stInitError,
                               .Box = "Cannot initialize stream\rDos error n.2",
                               .Shown = "two\\nlines",
                               .Err = ENOENT},
                      OpenCase{.Name = "Directory",
                               .Prepare =
                                   [](const TempDir& d) {
                                       ::mkdir((d / "sub").c_str(), 0700);
                                       return d / "sub";
                                   },
                               .Size = 4096,
                               .Status = stInitError,
                               .Box = "Cannot initialize stream\rDos error n.5",
                               .Shown = "sub",
                               .Err = EISDIR},
                      OpenCase{.Name = "ZeroBuffer",
                               .Prepare =
                                   [](const TempDir& d) {
                                       // The file has to exist, so that the zero size is the sole
                                       // reason to fail; no system call failed, hence code 0 and
                                       // Err 0. With a missing file the open's error wins, as the
                                       // next row shows.
                                       WriteFile(d / "f", "x");
                                       return d / "f";
                                   },
                               .Size = 0,
                               .Status = stInitError,
                               .Box = "Cannot initialize stream\rDos error n.0",
                               .Shown = "f",
                               .Err = 0},
                      OpenCase{.Name = "MissingBeatsZeroBuffer",
                               .Prepare = [](const TempDir& d) { return d / "missing"; },
                               .Size = 0,
                               .Status = stInitError,
                               .Box = "Cannot initialize stream\rDos error n.2",
                               .Shown = "missing",
                               .Err = ENOENT},
                      OpenCase{.Name = "Regular",
                               .Prepare =
                                   [](const TempDir& d) {
                                       WriteFile(d / "f", "x");
                                       return d / "f";
                                   },
                               .Size = 4096,
                               .Status = stOk,
                               .Box = nullptr}),
    RowName());

// What an abandoned stream still held is never written, not even by its
// close; what it wrote before stays.
TEST(StreamDiscard, DropsThePendingBytesUnwritten) {
    TempDir dir;
    ScriptedShell shell;
    PosixFileSystem files;
    WriteFile(dir / "f", std::string(16384, 'x'));
    DroppedFile dropped{.Path = dir / "f"};
    files.Identify({&dropped, 1});
    ASSERT_EQ(dropped.Error, 0);
    // The bare name "f" is looked up from kCurrentDirectory, so this relies on the temporary
    // directory being the working directory.
    const FileInDirectory file{kCurrentDirectory, "f", dropped.File};
    {
        // The inner block ends the stream's life before the file is read, so anything its close
        // might write would show up below.
        TBufStr2 stream(shell, files, file, stOpenWrite, 4096);
        const std::string ones(10000, '\xFF');
        stream.Write(ones.data(), 1000);
        // Puts the first 1000 bytes in the file, out of reach of the later Discard.
        stream.Flush();
        // 10000 bytes are more than two buffers of 4096, yet the checks below expect none of them
        // in the file: without a Flush the stream must still be holding them all.
        stream.Write(ones.data(), ones.size());
        stream.Discard();
    }
    const std::string content = ReadFile(dir / "f");
    // The stream overwrites in place; opening it must not truncate the file, nor may the discarded
    // bytes change its length.
    EXPECT_EQ(content.size(), 16384u);
    // Bytes 0 to 999 are the flushed ones, so the first byte that is not FF sits at 1000.
    EXPECT_EQ(content.find_first_not_of('\xFF'), 1000u);
    // From 1000 to the end the old 'x' bytes must remain; a single discarded byte that got through
    // would be found here.
    EXPECT_EQ(content.find_first_not_of('x', 1000), std::string::npos);
    EXPECT_TRUE(shell.Boxes.empty());
}

}  // namespace
}  // namespace blanqor::test
