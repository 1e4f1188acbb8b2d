// SPDX-License-Identifier: GPL-3.0-or-later
// The caution under the question of the confirmation dialog, for files on
// filesystems mounted for the test.
#include <unistd.h>

#include "core/win_const.h"
#include "support/loop_mount.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// A loop device counts as a spinning disk unless a test says otherwise.
const LoopMountSetup kSpinningExt4 = {.Type = "ext4"};

// Each test mounts a filesystem of its own, drops files from it and reads the controls that were
// added to the recorded dialog.
class ConfirmCaution : public WipeFixture {
  protected:
    // The controls added to the one dialog of the drop of `path`, answered
    // with `answer`.
    std::vector<TControl> AddedFor(const std::string& path, int answer) {
        // Queued before the drop, which asks for the answer while it runs.
        shell.AnswerDialog(answer);
        Drop({path});
        EXPECT_EQ(shell.Dialogs.size(), 1u);
        // The check above does not end the function, so a drop that showed no dialog must not be
        // indexed here.
        return shell.Dialogs.empty() ? std::vector<TControl>{} : shell.Dialogs[0].Added;
    }
};

// The question is the only control added, so there is no caution. Answering no leaves the content
// in place to be read back.
TEST_F(ConfirmCaution, NoneForExt4OrderedOnASpinningDisk) {
    LoopMount mount(kSpinningExt4);
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    WriteFile(mount / "report", "secret");

    const std::vector<TControl> added = AddedFor(mount / "report", IDNO);

    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Id, id_Name);
    EXPECT_EQ(ReadFile(mount / "report"), "secret");
}

TEST_F(ConfirmCaution, LineUnderTheQuestionForTmpfsAndTheWipeGoesOn) {
    LoopMount mount({.Type = "tmpfs"});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    WriteFile(mount / "report", "secret");

    const std::vector<TControl> added = AddedFor(mount / "report", IDYES);

    ASSERT_EQ(added.size(), 2u);
    const TControl& question = added[0];
    const TControl& caution = added[1];
    EXPECT_EQ(caution.Id, id_Caution);
    EXPECT_EQ(caution.ClassName, "STATIC");
    EXPECT_EQ(caution.Text, "Caution: tmpfs lives in memory; swap may hold old copies.");
    EXPECT_FALSE(question.BelowTemplate);
    EXPECT_TRUE(caution.BelowTemplate) << "the caution goes under everything the dialog holds";
    // The caution only informs: after a yes the file is wiped and its name is gone.
    EXPECT_TRUE(ListDir(mount.MountPoint()).empty());
}

TEST_F(ConfirmCaution, ReasonAndOtherNamesStandOnLinesOfTheirOwn) {
    LoopMount mount({.Type = "ext4", .Rotational = false});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    WriteFile(mount / "report", "secret");
    // A second hard link to the same content, which brings in the line about other names.
    ASSERT_EQ(::link((mount / "report").c_str(), (mount / "kept").c_str()), 0);

    const std::vector<TControl> added = AddedFor(mount / "report", IDYES);

    // Both cautions share one control, parted by a newline, so the count is the same as with a
    // single caution.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].Text,
              "Caution: on flash storage old content may survive.\n"
              "Caution: 1 other name shares this content; it will be wiped too.");
    // Only the dropped name is removed. The content lives on under the other name, overwritten and
    // grown from 6 bytes to a full 1024.
    EXPECT_EQ(ReadFile(mount / "kept"), std::string(1024, '\xF6'));
}

TEST_F(ConfirmCaution, AllFilesWipesTheRestWithoutAskingOrCautioning) {
    LoopMount mount({.Type = "tmpfs"});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    for (const char* name : {"a", "b", "c"}) WriteFile(mount / name, "secret");
    // One answer is queued for three files, and the dialog count below shows that no second one
    // was asked for.
    shell.AnswerDialog(id_YesAll);

    Drop({mount / "a", mount / "b", mount / "c"});

    ASSERT_EQ(shell.Dialogs.size(), 1u);
    EXPECT_EQ(shell.Dialogs[0].Added.size(), 2u);
    EXPECT_TRUE(ListDir(mount.MountPoint()).empty());
    EXPECT_TRUE(shell.Boxes.empty());
}

}  // namespace
}  // namespace blanqor::test
