/*
 * Runs brindle-cli as a separate program on SortedTank fixtures and checks its exit status, its
 * stdout and stderr text, and what it leaves on disk. Each test builds its own tanks and snapshots
 * their block folders before the run. Afterwards it compares those snapshots, or the index bytes,
 * against the fixture's expected old and new contents. The asserted statuses are 0 for success, 1
 * when a file fails and 2 for a command-line mistake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filefn.h>

#include "CopierFixture.h"
#include "RunProgram.h"

using copiertest::Exists;
using copiertest::Snapshot;
using copiertest::SortedTank;
using testkit::ReadFileBytes;

namespace {

// One run's exit status and captured stdout and stderr, copied from testkit::ProgramRun.
struct CliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs brindle-cli in the given folder with stdout and stderr going to files (not a terminal).
CliRun BrindleCli(const std::vector<std::string>& arguments, const wxString& folder = "/") {
    // Relative paths given to the program are resolved against folder, which defaults to "/"
    // unless a test passes its own.
    const testkit::ProgramRun program =
        testkit::RunProgram(BRINDLE_CLI_PATH, arguments, std::string(folder.utf8_str()));
    return CliRun{program.ExitStatus, program.Out, program.Err};
}

bool Contains(const std::string& text, const std::string& part) {
    // A plain substring test, so an empty part always counts as found.
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(BrindleCli, CommandLineMistakesAreUsageErrors) {
    const CliRun help = BrindleCli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(Contains(help.Out, "Usage: brindle-cli [--dry-run] FILE.plx..."));
    const CliRun version = BrindleCli({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(Contains(version.Out, "brindle-cli ")) << version.Out;

    // No arguments at all, the option with no file, and an unknown option must each give status 2
    // and usage text on stderr.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"--dry-run"}, {"-x"}}) {
        const CliRun wrong = BrindleCli(arguments);
        EXPECT_EQ(wrong.Status, 2);
        EXPECT_TRUE(Contains(wrong.Err, "Usage:")) << wrong.Err;
    }
}

TEST(BrindleCli, StopsAtTheFirstFailureAndNeverOpensTheFilesAfterIt) {
    SortedTank first, second, third;
    testkit::PlxFile fewer = testkit::PlxFile::Load(second.Plx);
    // Dropping the last block makes the second PLX hold fewer spikes than its index expects, which
    // triggers the mismatch message below.
    fewer.Blocks.pop_back();
    fewer.Save(second.Plx);
    // The snapshots are taken after Save, so the edited PLX is part of the baseline that must stay
    // unchanged.
    const auto secondBlock = Snapshot(second.BlockFolder);
    const auto thirdBlock = Snapshot(third.BlockFolder);

    const CliRun run =
        BrindleCli({first.Plx.ToStdString(), second.Plx.ToStdString(), third.Plx.ToStdString()});

    EXPECT_EQ(run.Status, 1);
    // The first file was fully rewritten before the failure, so earlier successes are kept.
    EXPECT_EQ(ReadFileBytes(first.Index), first.NewIndex);
    EXPECT_EQ(Snapshot(second.BlockFolder), secondBlock);
    EXPECT_EQ(Snapshot(third.BlockFolder), thirdBlock);
    const std::string mismatch =
        second.Plx.ToStdString() + " does not seem to contain the same spike data as\n" +
        second.Index.ToStdString() +
        "\nPlease check if the PLX file was exported by Vorlend correctly.";
    EXPECT_TRUE(Contains(run.Err, mismatch)) << run.Err;
    // Not a terminal: one line per file begun, none for the third.
    EXPECT_TRUE(Contains(run.Err, "File 1 out of 3: Block-3.plx\n")) << run.Err;
    // The progress lines show only the file name, so the first two files read the same apart from
    // their number.
    EXPECT_TRUE(Contains(run.Err, "File 2 out of 3: Block-3.plx\n")) << run.Err;
    EXPECT_FALSE(Contains(run.Err, "File 3 out of 3")) << run.Err;
    // Messages and progress go to stderr, and a real run prints nothing on stdout.
    EXPECT_TRUE(run.Out.empty()) << run.Out;
}

TEST(BrindleCli, ARelativePathIsTakenFromTheCurrentFolder) {
    SortedTank tank;
    // Running inside tank.Tank lets the bare name "Block-3.plx" find the fixture, and the old
    // index is kept beside the new one with ".orig" added.
    const CliRun run = BrindleCli({"Block-3.plx"}, tank.Tank);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
    EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
}

TEST(BrindleCli, ADryRunReportsTheCountsAndWhatWouldBeWrittenAndChangesNothing) {
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);

    const CliRun run = BrindleCli({"--dry-run", tank.Plx.ToStdString()});

    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
    const std::string index = tank.Index.ToStdString();
    // The counts come from the fixture: 12 spikes in the PLX match 12 Snip records among the
    // index's 27 records.
    EXPECT_TRUE(Contains(run.Out, tank.Plx.ToStdString() + ": 12 spikes\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, index + ": 27 records, 12 Snip records\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "would write 27 records to " + index + ".fixed")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "would keep the index as " + index + ".orig")) << run.Out;

    // With the PLX removed, even a dry run fails with status 1 and names the file it could not
    // open.
    wxRemoveFile(tank.Plx);
    const CliRun missing = BrindleCli({"--dry-run", tank.Plx.ToStdString()});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_TRUE(Contains(missing.Err, "Could not open " + tank.Plx.ToStdString()));
}
