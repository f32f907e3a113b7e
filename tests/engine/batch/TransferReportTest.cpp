// The report Brindle gives after a batch in which a file failed: every file named under what
// became of it, the failure in brindle-cli's words, and the index it left as it was.
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "engine/batch/TransferBatch.h"
#include "engine/batch/TransferReport.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::Snapshot;
using copiertest::SortedTank;

namespace {

class QuietFrontEnd : public TransferFrontEnd {
public:
    ProgressSink& Progress() override { return m_sink; }

private:
    testkit::RecordedProgress m_sink;
};

void DropLastSpike(const SortedTank& tank) {
    testkit::PlxFile sorted = testkit::PlxFile::Load(tank.Plx);
    sorted.Blocks.pop_back();
    sorted.Save(tank.Plx);
}

size_t SpikesIn(const SortedTank& tank) {
    return testkit::PlxFile::Load(tank.Plx).SpikeBlocks().size();
}

// How the second of three files fails: what is done to it, returning the lines the report gives
// as its reason, and whether another program holds its index open while the batch runs.
struct FailingCase {
    const char* Name;
    std::function<std::vector<wxString>(const SortedTank&)> Arrange;
    bool IndexHeld = false;
};

} // namespace

TEST(TransferReport, AfterAFailureEveryFileIsNamedWithWhatBecameOfIt) {
    const FailingCase cases[] = {
        {"fewer spikes than Snip records",
         [](const SortedTank& tank) {
             const size_t snips = SpikesIn(tank);
             DropLastSpike(tank);
             return std::vector<wxString>{
                 tank.Plx + " does not seem to contain the same spike data as\n" + tank.Index +
                     "\nPlease check if the PLX file was exported by Vorlend correctly.",
                 wxString::Format("%zu spikes in the PLX file, %zu Snip records in the index",
                                  snips - 1, snips)};
         }},
        {"an index that cannot be read",
         [](const SortedTank& tank) {
             // Root reads any file, so the index is made something no one reads as a file.
             wxRemoveFile(tank.Index);
             wxFileName::Mkdir(tank.Index);
             return std::vector<wxString>{"Could not open " + tank.Index + ": " +
                                          wxString(std::strerror(EISDIR))};
         }},
#ifdef _WIN32
        {"an index another program holds open",
         [](const SortedTank& tank) {
             return std::vector<wxString>{
                 tank.Index +
                 " is open in another program or may not be changed; close it and try again"};
         },
         true},
#endif
    };
    for (const FailingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SortedTank first, second, third;
        const std::vector<wxString> reason = c.Arrange(second);
        const auto secondBefore = Snapshot(second.BlockFolder);
        const auto thirdBefore = Snapshot(third.BlockFolder);
        QuietFrontEnd frontEnd;

        TransferBatchReport batch;
        {
#ifdef _WIN32
            std::unique_ptr<testkit::FileHeldOpen> otherProgram;
            if (c.IndexHeld) {
                otherProgram = std::make_unique<testkit::FileHeldOpen>(second.Index);
                ASSERT_TRUE(otherProgram->IsHeld());
            }
#endif
            batch = RunTransferBatch({first.Plx, second.Plx, third.Plx}, {}, frontEnd);
        }
        const wxString report = TransferReportText(batch);

        wxString failure;
        for (const wxString& line : reason) {
            failure << "\n" << line;
        }
        EXPECT_EQ(report,
                  "The sort codes of 1 of 3 PLX files were transferred; 1 failed and 1 "
                  "was not tried.\n\nTransferred:\n" +
                      first.Plx + " into " + first.Index + "; the index it replaced is kept as " +
                      first.Index + ".orig.\n\nFailed:\n" + second.Plx + ":" + failure +
                      "\nThe index " + second.Index + " of the block " + second.BlockFolder +
                      " was left as it was." + "\n\nNot tried after the failure:\n" + third.Plx);
        EXPECT_EQ(FailureLines(batch.Items[1].Result), reason);
        EXPECT_EQ(testkit::ReadFileBytes(first.Index), first.NewIndex);
        EXPECT_EQ(testkit::ReadFileBytes(first.Index + ".orig"), first.OldIndex);
        EXPECT_EQ(Snapshot(second.BlockFolder), secondBefore);
        EXPECT_EQ(Snapshot(third.BlockFolder), thirdBefore);
    }
}

TEST(TransferReport, AFailureBeforeTheIndexIsFoundNamesTheBlockFolderAndNoIndex) {
    SortedTank tank;
    wxRemoveFile(tank.Plx);
    QuietFrontEnd frontEnd;
    const wxString report = TransferReportText(RunTransferBatch({tank.Plx}, {}, frontEnd));
    EXPECT_EQ(report, "The sort codes of 0 of 1 PLX file were transferred; 1 failed.\n\nFailed:\n" +
                          tank.Plx + ":\nCould not open " + tank.Plx + ": " +
                          wxString(std::strerror(ENOENT)) + "\nNothing in the block folder " +
                          tank.BlockFolder + " was changed.");
}

TEST(TransferReport, ABatchThatFailedNowhereNeedsNoReport) {
    SortedTank first, second;
    QuietFrontEnd frontEnd;
    const TransferBatchReport batch = RunTransferBatch({first.Plx, second.Plx}, {}, frontEnd);
    EXPECT_EQ(batch.Count(TransferFate::Done), 2u);
    EXPECT_EQ(TransferReportText(batch), "");
}

TEST(TransferReport, IntoSortFilesTheReportNamesTheSortFileItsBackupAndTheSortsLeftAlone) {
    const testkit::TankBuilder block = copiertest::SingleStoreBlock();
    SortedTank first(block, copiertest::SortedPlxFor(block, {1}));
    SortedTank second(block, copiertest::SortedPlxFor(block, {300}));
    QuietFrontEnd frontEnd;
    TransferBatchOptions options;
    options.Into = UnitsInto::SortFile;
    options.SortName = "PLX";
    options.KeepGoing = true;
    ASSERT_EQ(RunTransferBatch({first.Plx}, options, frontEnd).Count(TransferFate::Done), 1u);

    const wxString report =
        TransferReportText(RunTransferBatch({first.Plx, second.Plx}, options, frontEnd));

    const wxString sortFile = copiertest::SortFileOf(first, "PLX");
    const wxString secondSorts = wxFileName(copiertest::SortFileOf(second, "PLX")).GetPath();
    EXPECT_EQ(report,
              "The sort codes of 1 of 2 PLX files were transferred; 1 failed.\n\nTransferred:\n" +
                  first.Plx + " into " + sortFile + "; the sort file it replaced is kept as " +
                  sortFile + ".backup.\n\nFailed:\n" + second.Plx +
                  ":\nCould not write the units of " + second.Plx +
                  " into a sort file: 4 spikes have a unit above 127, the largest a sort file "
                  "holds. Nothing was changed.\nThe sorts in " +
                  secondSorts + " and the index of the block were left as they were.");
}
