// Brindle's batch without a display: the files in the order given, the first failure ending the
// batch unless told to go on, an interruption ending it after the file at hand, and a dry run and
// an undo as the front-ends ask for them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/batch/TransferBatch.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::Snapshot;
using copiertest::SortedTank;

namespace {

class RecordingFrontEnd : public TransferFrontEnd {
public:
    std::vector<std::string> Events;
    int InterruptAfter = 0; // files settled before a stop signal arrives; 0: none arrives
    testkit::RecordedProgress Sink;

    ProgressSink& Progress() override { return Sink; }

    void FileStarting(int ordinal, int count, const wxString&) override {
        Events.push_back("started " + std::to_string(ordinal) + " of " + std::to_string(count));
    }

    void FileSettled(const TransferItem& item) override {
        ++m_settled;
        Events.push_back("settled " + std::string(item.Reason.utf8_str()));
    }

    int Interruption() const override {
        return InterruptAfter != 0 && m_settled + 1 >= InterruptAfter ? 2 : 0;
    }

private:
    int m_settled = 0;
};

std::vector<TransferFate> Fates(const TransferBatchReport& batch) {
    std::vector<TransferFate> fates;
    for (const TransferItem& item : batch.Items) {
        fates.push_back(item.Fate);
    }
    return fates;
}

} // namespace

TEST(TransferBatch, TheFirstFailureEndsTheBatchUnlessItIsToGoOn) {
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing ? "keep going" : "stop at the first failure");
        SortedTank first;
        SortedTank last;
        testkit::TempFolder elsewhere; // a PLX file with no block beside it
        testkit::WriteFileBytes(elsewhere / "Lone.plx", {0});
        const auto lastBefore = Snapshot(last.BlockFolder);
        RecordingFrontEnd frontEnd;
        TransferBatchOptions options;
        options.KeepGoing = keepGoing;

        const TransferBatchReport batch =
            RunTransferBatch({first.Plx, elsewhere / "Lone.plx", last.Plx}, options, frontEnd);

        EXPECT_EQ(testkit::ReadFileBytes(first.Index), first.NewIndex);
        ASSERT_EQ(batch.Items.size(), 3u);
        EXPECT_EQ(batch.Items[1].Fate, TransferFate::Failed);
        EXPECT_EQ(batch.Items[1].Reason, TransferReason(batch.Items[1].Result));
        EXPECT_FALSE(batch.Items[1].Reason.empty());
        EXPECT_EQ(batch.Interruption, 0);
        if (keepGoing) {
            EXPECT_EQ(Fates(batch),
                      (std::vector<TransferFate>{TransferFate::Done, TransferFate::Failed,
                                                 TransferFate::Done}));
            EXPECT_EQ(testkit::ReadFileBytes(last.Index), last.NewIndex);
        } else {
            EXPECT_EQ(batch.Items[2].Fate, TransferFate::NotTriedAfterFailure);
            EXPECT_EQ(batch.Items[2].Reason, "not tried after a failure");
            EXPECT_EQ(Snapshot(last.BlockFolder), lastBefore);
            EXPECT_EQ(frontEnd.Events.size(), 5u); // two started, three settled
        }
        EXPECT_EQ(frontEnd.Events[0], "started 1 of 3");
        EXPECT_EQ(frontEnd.Events[1], "settled ");
    }
}

TEST(TransferBatch, AnInterruptionEndsTheBatchAfterTheFileAtHand) {
    SortedTank first, second, third;
    const auto secondBefore = Snapshot(second.BlockFolder);
    RecordingFrontEnd frontEnd;
    frontEnd.InterruptAfter = 1;
    TransferBatchOptions options;
    options.KeepGoing = true; // an interruption ends it all the same

    const TransferBatchReport batch =
        RunTransferBatch({first.Plx, second.Plx, third.Plx}, options, frontEnd);

    EXPECT_EQ(batch.Interruption, 2);
    EXPECT_EQ(Fates(batch), (std::vector<TransferFate>{TransferFate::Done,
                                                       TransferFate::NotTriedAfterInterruption,
                                                       TransferFate::NotTriedAfterInterruption}));
    EXPECT_EQ(batch.Items[1].Reason, "not tried after an interruption");
    EXPECT_EQ(testkit::ReadFileBytes(first.Index), first.NewIndex);
    EXPECT_EQ(Snapshot(second.BlockFolder), secondBefore);
}

TEST(TransferBatch, ADryRunChangesNothingAndAnUndoPutsTheRecordedIndexBack) {
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);
    RecordingFrontEnd frontEnd;
    TransferBatchOptions dryRun;
    dryRun.DryRun = true;
    TransferBatchReport batch = RunTransferBatch({tank.Plx}, dryRun, frontEnd);
    EXPECT_EQ(Fates(batch), std::vector<TransferFate>{TransferFate::Done});
    EXPECT_GT(batch.Items[0].Result.ChangedSnipCount, 0u);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);

    batch = RunTransferBatch({tank.Plx}, {}, frontEnd);
    EXPECT_EQ(testkit::ReadFileBytes(tank.Index), tank.NewIndex);
    TransferBatchOptions restore;
    restore.Restore = true;
    batch = RunTransferBatch({tank.Plx}, restore, frontEnd);
    EXPECT_EQ(Fates(batch), std::vector<TransferFate>{TransferFate::Done});
    EXPECT_EQ(testkit::ReadFileBytes(tank.Index), tank.OldIndex);
}

TEST(TransferBatch, IntoSortFilesEachBlockGetsOneBesideItAndAnUndoPutsTheEarlierOneBack) {
    const testkit::TankBuilder block = copiertest::SingleStoreBlock();
    SortedTank first(block, copiertest::SortedPlxFor(block, {1, 2}));
    SortedTank second(block, copiertest::SortedPlxFor(block, {3}));
    RecordingFrontEnd frontEnd;
    TransferBatchOptions options;
    options.Into = UnitsInto::SortFile;
    options.SortName = "Mine";

    TransferBatchReport batch = RunTransferBatch({first.Plx, second.Plx}, options, frontEnd);

    EXPECT_EQ(Fates(batch), (std::vector<TransferFate>{TransferFate::Done, TransferFate::Done}));
    const wxString firstSort = copiertest::SortFileOf(first, "Mine");
    EXPECT_EQ(batch.Items[0].Result.TargetFile, firstSort);
    EXPECT_TRUE(copiertest::Exists(copiertest::SortFileOf(second, "Mine")));
    EXPECT_EQ(testkit::ReadFileBytes(first.Index), first.OldIndex);
    EXPECT_EQ(testkit::ReadFileBytes(second.Index), second.OldIndex);
    EXPECT_FALSE(copiertest::Exists(first.Index + ".orig"));

    // Written again from another sort, then undone: the first one is back.
    const auto written = testkit::ReadFileBytes(firstSort);
    copiertest::SortedPlxFor(block, {4}).Save(first.Plx);
    batch = RunTransferBatch({first.Plx}, options, frontEnd);
    ASSERT_EQ(Fates(batch), std::vector<TransferFate>{TransferFate::Done});
    EXPECT_NE(testkit::ReadFileBytes(firstSort), written);
    options.Restore = true;
    batch = RunTransferBatch({first.BlockFolder}, options, frontEnd);
    EXPECT_EQ(Fates(batch), std::vector<TransferFate>{TransferFate::Done});
    EXPECT_EQ(testkit::ReadFileBytes(firstSort), written);
    EXPECT_EQ(testkit::ReadFileBytes(first.Index), first.OldIndex);
}

namespace {

// The system's files, but for one file that cannot be opened: the disk fails it.
class UnreadableFile : public FileSystem {
public:
    explicit UnreadableFile(wxString path) : m_path(std::move(path)) {}

    Result OpenForReading(File& file, const wxString& path) override {
        return path == m_path ? SystemFailure(Step::Open, path, EIO)
                              : FileSystem::OpenForReading(file, path);
    }

private:
    wxString m_path;
};

} // namespace

// The batch hands its file system to every transfer and undo it runs, so a failing disk is told
// with its reason, never gone around.
TEST(TransferBatch, EveryTransferAndUndoGoesThroughTheBatchsFileSystem) {
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);
    RecordingFrontEnd frontEnd;
    UnreadableFile files(tank.Plx);
    TransferBatchOptions options;

    TransferBatchReport batch = RunTransferBatch({tank.Plx}, options, frontEnd, files);
    ASSERT_EQ(Fates(batch), std::vector<TransferFate>{TransferFate::Failed});
    EXPECT_EQ(batch.Items[0].Result.Problem.SystemError(), EIO);
    EXPECT_EQ(batch.Items[0].Result.Problem.Path(), tank.Plx);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);

    // An undo reads the index as recorded through it too.
    batch = RunTransferBatch({tank.Plx}, options, frontEnd);
    ASSERT_EQ(Fates(batch), std::vector<TransferFate>{TransferFate::Done});
    const auto transferred = Snapshot(tank.BlockFolder);
    UnreadableFile recorded(tank.Index + ".orig");
    options.Restore = true;
    batch = RunTransferBatch({tank.Plx}, options, frontEnd, recorded);
    ASSERT_EQ(Fates(batch), std::vector<TransferFate>{TransferFate::Failed});
    EXPECT_EQ(batch.Items[0].Result.Problem.SystemError(), EIO);
    EXPECT_EQ(Snapshot(tank.BlockFolder), transferred);
}

// A file without spikes is not a failure: the batch goes on to the next file without being told
// to, and the file's fate says why nothing was written.
TEST(TransferBatch, AFileWithoutSpikesIsNoFailureAndTheBatchGoesOn) {
    testkit::TankBuilder block = copiertest::RecordedBlock();
    testkit::PlxFile empty = copiertest::SortedPlxFor(block, {1});
    std::erase_if(empty.Blocks, [](const testkit::PlxBlock& data) {
        return data.Header.BlockType == PlxSpikeBlock;
    });
    SortedTank nothing(block, empty);
    SortedTank sorted;
    const auto nothingBefore = Snapshot(nothing.BlockFolder);
    RecordingFrontEnd frontEnd;

    const TransferBatchReport batch =
        RunTransferBatch({nothing.Plx, sorted.Plx}, TransferBatchOptions{}, frontEnd);

    EXPECT_EQ(Fates(batch),
              (std::vector<TransferFate>{TransferFate::NothingToWrite, TransferFate::Done}));
    EXPECT_EQ(batch.Items[0].Reason, "nothing to write back: it holds no spikes");
    EXPECT_EQ(Snapshot(nothing.BlockFolder), nothingBefore);
    EXPECT_EQ(testkit::ReadFileBytes(sorted.Index), sorted.NewIndex);
}
