/*
 * Checks TransferSortCodes, which pairs the spikes of a sorted PLX file with the Snip records of
 * the block's index by position and makes each Snip record take its spike's channel and unit. Each
 * test builds a SortedTank from the fixture, a Rat1 tank with Block-3 and its PLX file beside it.
 * It then changes files or options to set up one situation, runs the local Transfer helper, and
 * compares the result, its message and the folders' contents before and after. The cases cover the
 * normal swap with its .orig and .backup, failures at each stage, dry runs, cut-short inputs,
 * leftovers of killed runs, progress reports and kept access rights.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include <filesystem>

#include <wx/filename.h>
#include <wx/log.h>

#include "FileSystemTesting.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::Exists;
using copiertest::RecordingSink;
using copiertest::Snapshot;
using copiertest::SortedTank;
using testkit::PlxFile;
using testkit::ReadFileBytes;
using testkit::TankBuilder;

namespace {
std::vector<TankIndexRecord> RecordsOf(const std::vector<unsigned char>& bytes) {
    // The count rounds down, so a trailing partial record is left out.
    std::vector<TankIndexRecord> records(bytes.size() / sizeof(TankIndexRecord));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(TankIndexRecord));
    return records;
}

// Default options make a real, writing run; the sink's progress is dropped.
TransferResult Transfer(const wxString& plx, const TransferOptions& options = {}) {
    wxLogNull quiet; // the toolkit's own "can't open file" lines
    RecordingSink sink;
    return TransferSortCodes(plx, sink, options);
}
} // namespace

TEST(SortCodeTransfer, EverySnipRecordTakesItsSpikesChannelAndUnitAndNothingElseChanges) {
    TankBuilder block = copiertest::RecordedBlock();
    // Five units cycle over the twelve Snip records by position.
    PlxFile sorted = copiertest::SortedPlxFor(block, {0, 3, 1, 2, 4});
    // A spike the sorter moved to another channel takes its record along; a negative unit keeps
    // its 16 bits.
    auto spikes = sorted.SpikeBlocks();
    // SpikeBlocks gives const pointers. The cast edits these spikes inside `sorted` before
    // SortedTank writes it out.
    const_cast<testkit::PlxBlock*>(spikes[1])->Header.Channel = 9;
    // -1 as a 16-bit sort code is 0xFFFF, checked below.
    const_cast<testkit::PlxBlock*>(spikes[2])->Header.Unit = -1;
    SortedTank tank(block, sorted);

    const TransferResult result = Transfer(tank.Plx);

    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(result.Stage, TransferStage::None);
    const auto written = ReadFileBytes(tank.Index);
    ASSERT_EQ(written, tank.NewIndex);
    const auto before = RecordsOf(tank.OldIndex);
    const auto after = RecordsOf(written);
    ASSERT_EQ(after.size(), before.size());
    size_t snip = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        // Records other than Snip records must come through byte for byte.
        if (before[i].Type != Snip) {
            EXPECT_EQ(std::memcmp(&before[i], &after[i], sizeof(TankIndexRecord)), 0) << i;
            continue;
        }
        // Only the two fields move; time, store, offset and the rest stay.
        TankIndexRecord expected = before[i];
        expected.Channel = static_cast<uint16_t>(spikes[snip]->Header.Channel);
        expected.SortCode = static_cast<uint16_t>(spikes[snip]->Header.Unit);
        EXPECT_EQ(std::memcmp(&expected, &after[i], sizeof(TankIndexRecord)), 0) << i;
        ++snip;
    }
    // Records 3, 5 and 7 are the first three Snip records, a strobe between the first two.
    EXPECT_EQ(after[4].Type, int32_t{StrobeOn});
    // Record 5 is the second Snip record, paired with spikes[1]. Record 7 is the third, paired
    // with spikes[2].
    EXPECT_EQ(after[5].Channel, 9u);
    EXPECT_EQ(after[7].SortCode, 0xFFFFu);
    // Twelve Snip records across both snippet stores.
    EXPECT_EQ(snip, 12u); // both snippet stores, paired by position alone
    EXPECT_EQ(result.SpikeCount, 12u);
    EXPECT_EQ(result.SnipCount, 12u);
    EXPECT_EQ(result.IndexRecordCount, before.size());
    EXPECT_EQ(result.Paths.IndexFile, tank.Index);
    // A first run, with no backup yet, names its backup .orig.
    EXPECT_EQ(result.BackupFile, tank.Index + ".orig");
    EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
    // A completed run leaves no scratch names.
    EXPECT_FALSE(Exists(tank.Index + ".fixed"));
    EXPECT_FALSE(Exists(tank.Index + ".backup"));
    EXPECT_FALSE(Exists(tank.Index + ".orig.tmp"));
}

TEST(SortCodeTransfer, FailuresNameTheFileAndLeaveTheBlockAsItWas) {
    // One way the transfer can fail. Arrange changes a fresh tank into the case and returns the
    // exact message expected.
    struct Case {
        const char* Name;
        TransferStage Stage;
        Step FailedStep; // as the result's Problem names it
        int SystemError; // of the Problem
        // Changes the sorted tank into the case; returns the expected message.
        std::function<wxString(SortedTank&)> Arrange;
    };
    const Case cases[] = {
        {"A: no block folder beside the PLX file", TransferStage::NoTankFolder, Step::List, ENOENT,
         [](SortedTank& tank) {
             const wxString elsewhere = tank.Root / "Elsewhere.plx";
             wxRenameFile(tank.Plx, elsewhere);
             tank.Plx = elsewhere;
             // The block folder is looked for by the PLX file's name without .plx. Moving the file
             // to Elsewhere.plx therefore points the search at a folder that does not exist.
             return "Could not open TTank. Please chech if " + tank.Root / "Elsewhere" +
                    " is a valid TTank folder.";
         }},
        {"B: the PLX file cannot be opened", TransferStage::OpenPlx, Step::Open, ENOENT,
         [](SortedTank& tank) {
             wxRemoveFile(tank.Plx);
             return "Could not open " + tank.Plx + ": No such file or directory";
         }},
        {"B: a folder stands in the PLX file's place", TransferStage::OpenPlx, Step::Open, EISDIR,
         [](SortedTank& tank) {
             wxRemoveFile(tank.Plx);
             wxFileName::Mkdir(tank.Plx);
             return "Could not open " + tank.Plx + ": Is a directory";
         }},
        {"C: the data file has no index of its name", TransferStage::OpenIndex, Step::Open, ENOENT,
         [](SortedTank& tank) {
             // The data file stays, so the index is looked for under its own name; other.tsq is
             // never taken in its place.
             wxRenameFile(tank.Index, tank.BlockFolder + "/other.tsq");
             return "Could not open " + tank.Index + ": No such file or directory";
         }},
        {"C: a folder stands in the index's place", TransferStage::OpenIndex, Step::Open, EISDIR,
         [](SortedTank& tank) {
             wxRemoveFile(tank.Index);
             wxFileName::Mkdir(tank.Index);
             return "Could not open " + tank.Index + ": Is a directory";
         }},
        {"C: the block folder holds no data file", TransferStage::NoDataFile, Step::Open, ENOENT,
         [](SortedTank& tank) {
             wxRenameFile(tank.BlockFolder + "/Rat1_Block-3.tev", tank.BlockFolder + "/data.bin");
             return "Could not open " + tank.Index + ": the block folder holds no data file (.tev)";
         }},
        {"E: fewer spikes than Snip records", TransferStage::CountMismatch, Step::Check, 0,
         [](SortedTank& tank) {
             PlxFile sorted = PlxFile::Load(tank.Plx);
             auto last = std::find_if(sorted.Blocks.rbegin(), sorted.Blocks.rend(),
                                      [](auto& b) { return b.Header.BlockType == PlxSpikeBlock; });
             // std::next(last).base() points at the same element as the reverse iterator last, so
             // this erases the last spike.
             sorted.Blocks.erase(std::next(last).base());
             sorted.Save(tank.Plx);
             return tank.Plx + " does not seem to contain the same spike data as\n" + tank.Index +
                    "\nPlease check if the PLX file was exported by Vorlend correctly.";
         }},
        {"E: more spikes than Snip records", TransferStage::CountMismatch, Step::Check, 0,
         [](SortedTank& tank) {
             PlxFile sorted = PlxFile::Load(tank.Plx);
             // One spike more at the end, with no Snip record to pair it with.
             sorted.Blocks.push_back(testkit::MakeSpikeBlock(1, 1));
             sorted.Save(tank.Plx);
             return tank.Plx + " does not seem to contain the same spike data as\n" + tank.Index +
                    "\nPlease check if the PLX file was exported by Vorlend correctly.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SortedTank tank;
        const wxString message = c.Arrange(tank);
        // Snapshots are taken after Arrange, so only what the transfer itself changes is compared.
        const auto tankBefore = Snapshot(tank.Tank);
        const auto blockBefore = Snapshot(tank.BlockFolder);

        const TransferResult result = Transfer(tank.Plx);

        EXPECT_FALSE(result.Completed);
        EXPECT_EQ(result.Stage, c.Stage);
        EXPECT_EQ(TransferMessage(result), message);
        EXPECT_EQ(result.Problem.FailedStep(), c.FailedStep) << NameOf(result.Problem.FailedStep());
        EXPECT_EQ(result.Problem.SystemError(), c.SystemError);
        // Every failure names some path, whatever its stage.
        EXPECT_FALSE(result.Problem.Path().empty());
        EXPECT_EQ(Snapshot(tank.Tank), tankBefore);
        EXPECT_EQ(Snapshot(tank.BlockFolder), blockBefore);
    }
}

TEST(SortCodeTransfer, TheDataFileDecidesTheIndexAndAnIndexOfAnotherNameIsIgnored) {
    SortedTank tank;
    // No data file of the expected name: the first *.tev of the block folder is the data file,
    // and the index is the .tsq of its base name, not the one named like the block.
    wxRenameFile(tank.BlockFolder + "/Rat1_Block-3.tev", tank.BlockFolder + "/other.tev");
    wxRenameFile(tank.Index, tank.BlockFolder + "/other.tsq");
    TankBuilder decoy;
    decoy.AddSnip("eNeu", 1, 0, 1.0, {0.5f});
    // A decoy index under the block's name, holding one record. It must stay as it is, showing it
    // was never read or written.
    testkit::WriteFileBytes(tank.Index, decoy.IndexBytes());

    const TransferResult result = Transfer(tank.Plx);

    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    // The transfer joins the path with the platform separator, unlike the "/" the fixture uses.
    EXPECT_EQ(result.Paths.IndexFile,
              tank.BlockFolder + wxFileName::GetPathSeparator() + "other.tsq");
    EXPECT_EQ(ReadFileBytes(tank.BlockFolder + "/other.tsq"), tank.NewIndex);
    EXPECT_EQ(ReadFileBytes(tank.BlockFolder + "/other.tsq.orig"), tank.OldIndex);
    EXPECT_EQ(ReadFileBytes(tank.Index), decoy.IndexBytes());
    EXPECT_FALSE(Exists(tank.Index + ".orig"));
}

TEST(SortCodeTransfer, TheFirstBackupIsKeptAndTheLaterOneReplacedRunAfterRun) {
    TankBuilder block = copiertest::RecordedBlock();
    SortedTank tank(block, copiertest::SortedPlxFor(block, {1}));
    // indexes[0] is the recorded index; each run appends the index it should leave behind.
    std::vector<std::vector<unsigned char>> indexes = {tank.OldIndex};
    for (int16_t unit : {1, 2, 3}) {
        const PlxFile sorted = copiertest::SortedPlxFor(block, {unit});
        sorted.Save(tank.Plx);
        const TransferResult result = Transfer(tank.Plx);
        ASSERT_TRUE(result.Completed) << TransferMessage(result);
        // Only the first run finds no .orig. Each later run puts the index it replaces into
        // .backup.
        EXPECT_EQ(result.BackupFile, tank.Index + (unit == 1 ? ".orig" : ".backup"));
        indexes.push_back(copiertest::ExpectedIndex(block, sorted));

        EXPECT_EQ(ReadFileBytes(tank.Index), indexes.back()) << unit;
        EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), indexes[0]) << unit;
        if (unit > 1) {
            // .backup holds the index from just before this run, which is the previous run's
            // result.
            EXPECT_EQ(ReadFileBytes(tank.Index + ".backup"), indexes[indexes.size() - 2]) << unit;
        }
    }
    const auto names = Snapshot(tank.BlockFolder);
    // Four entries: any scratch file left from a run would raise the count.
    EXPECT_EQ(names.size(), 4u); // data file, index and the two backups: no scratch left over
}

TEST(SortCodeTransfer, WhatKilledRunsLeftIsRemovedNeverFollowedAndOtherNamesStay) {
    SKIP_ON_WINDOWS("links are made with symlink(2)");
#ifndef _WIN32
    SortedTank tank;
    const wxString victim = tank.Root / "victim";
    const std::vector<unsigned char> victimBytes = {'k', 'e', 'e', 'p'};
    testkit::WriteFileBytes(victim, victimBytes);
    const std::vector<unsigned char> junk(1000, 0xEE);
    // New indexes and backup scratch copies of killed runs, older and newer names alike.
    testkit::WriteFileBytes(tank.Index + ".fixed", junk);
    testkit::WriteFileBytes(tank.Index + ".fixed-Ab12Cd", junk);
    testkit::WriteFileBytes(tank.Index + ".orig.tmp-x9Y8z7", junk);
    // A scratch name that is a link to a file outside the block. Removing it must drop the link
    // only, neither writing nor removing its target.
    ASSERT_EQ(symlink(victim.fn_str(), (tank.Index + ".backup.tmp-QwErTy").fn_str()), 0);
    // Not names a run makes: a user's files, a folder.
    testkit::WriteFileBytes(tank.Index + ".fixed-notes.txt", junk);
    testkit::WriteFileBytes(tank.BlockFolder + "/other.tsq.fixed", junk);
    ASSERT_TRUE(wxFileName::Mkdir(tank.Index + ".fixed-Folder"));

    const TransferResult result = Transfer(tank.Plx);

    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
    // The link's target keeps its bytes.
    EXPECT_EQ(ReadFileBytes(victim), victimBytes);
    std::set<wxString> names;
    for (const auto& [name, bytes] : Snapshot(tank.BlockFolder)) {
        names.insert(name);
    }
    EXPECT_EQ(names,
              (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq", "Rat1_Block-3.tsq.orig",
                                  "Rat1_Block-3.tsq.fixed-notes.txt", "other.tsq.fixed",
                                  "Rat1_Block-3.tsq.fixed-Folder"}));
#endif
}

// A PLX file without spikes has nothing to write back: no new index, no backup, and it is told
// as such rather than as a failure.
TEST(SortCodeTransfer, APlxFileWithoutSpikesLeavesTheBlockAloneAndSaysSo) {
    TankBuilder block = copiertest::RecordedBlock();
    PlxFile sorted = copiertest::SortedPlxFor(block, {1});
    // Every spike block goes; the event and continuous blocks stay.
    std::erase_if(sorted.Blocks, [](const testkit::PlxBlock& data) {
        return data.Header.BlockType == PlxSpikeBlock;
    });
    SortedTank tank(block, sorted);
    const auto before = Snapshot(tank.BlockFolder);

    // A real run and a dry run must both stop at NoSpikes before writing anything.
    for (const bool dryRun : {false, true}) {
        TransferOptions options;
        options.DryRun = dryRun;
        const TransferResult result = Transfer(tank.Plx, options);

        EXPECT_FALSE(result.Completed);
        EXPECT_EQ(result.Stage, TransferStage::NoSpikes);
        EXPECT_EQ(TransferReason(result), "nothing to write back: it holds no spikes");
        EXPECT_EQ(Snapshot(tank.BlockFolder), before);
    }
}

TEST(SortCodeTransfer, CutShortEndsAreNotCountedAndTheIndexFragmentIsDropped) {
    TankBuilder block = copiertest::RecordedBlock();
    PlxFile sorted = copiertest::SortedPlxFor(block, {2});
    SortedTank tank(block, sorted);
    // A PLX file ending in half a data block header, an index ending in half a record: neither
    // half is a spike or a Snip record.
    auto plxBytes = sorted.Bytes();
    plxBytes.insert(plxBytes.end(), {1, 0, 0, 0, 0, 0, 1, 0}); // a spike header's first 8 bytes
    testkit::WriteFileBytes(tank.Plx, plxBytes);
    auto indexBytes = tank.OldIndex;
    TankIndexRecord half{};
    half.Type = Snip;
    const auto* halfBytes = reinterpret_cast<const unsigned char*>(&half);
    // 20 bytes of a record typed Snip. They are not counted as a Snip record and are reported as
    // IndexFragmentBytes.
    indexBytes.insert(indexBytes.end(), halfBytes, halfBytes + 20);
    testkit::WriteFileBytes(tank.Index, indexBytes);

    const TransferResult result = Transfer(tank.Plx);

    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(result.SpikeCount, 12u);
    EXPECT_EQ(result.IndexFragmentBytes, 20u);
    // The new index holds whole records only, so it matches NewIndex without the fragment.
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
    // The backup keeps the index as it was found, fragment included.
    EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), indexBytes);
}

TEST(SortCodeTransfer, APlxFileEndingInsideItsHeadersIsNoPlxFile) {
    SortedTank tank;
    auto bytes = ReadFileBytes(tank.Plx);
    // The PLX file is cut short inside its channel headers.
    bytes.resize(sizeof(PL_FileHeader) + 1500); // inside the second channel header
    testkit::WriteFileBytes(tank.Plx, bytes);

    const TransferResult result = Transfer(tank.Plx);

    EXPECT_EQ(result.Stage, TransferStage::NotPlx);
    // Cut off in its headers, the file yields no spikes.
    EXPECT_EQ(result.SpikeCount, 0u);
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
}

TEST(SortCodeTransfer, ProgressRunsThroughBothFilesSideBySideUpToOneHundred) {
    SortedTank tank;
    RecordingSink sink;
    sink.LastPercent = 100; // as the previous file left it
    ASSERT_TRUE(TransferSortCodes(tank.Plx, sink).Completed);

    const uint64_t plxLength = ReadFileBytes(tank.Plx).size();
    // The total is both files' full lengths.
    EXPECT_EQ(sink.ByteTotal, plxLength + tank.OldIndex.size());
    ASSERT_FALSE(sink.Shown.empty());
    // The first report comes after the index's first record, with the PLX file's headers read.
    const uint64_t firstRead = sizeof(PL_FileHeader) + 2 * sizeof(PL_ChanHeader) +
                               sizeof(PL_EventHeader) + sizeof(PL_SlowChannelHeader) +
                               sizeof(TankIndexRecord);
    // The first percent shown is the bytes read so far times 100 over the total, rounded down by
    // integer division.
    EXPECT_EQ(sink.Shown.front(), static_cast<int32_t>(firstRead * 100 / sink.ByteTotal));
    EXPECT_TRUE(std::is_sorted(sink.Shown.begin(), sink.Shown.end()));
    // Sorted with no two neighbours equal means strictly rising: each percent is shown at most
    // once.
    EXPECT_EQ(std::adjacent_find(sink.Shown.begin(), sink.Shown.end()), sink.Shown.end());
    EXPECT_EQ(sink.Shown.back(), 100);
    EXPECT_EQ(sink.LastPercent, 100);
}

TEST(SortCodeTransfer, ADryRunCountsAndNamesButTouchesNothing) {
    TankBuilder block = copiertest::RecordedBlock();
    // Units 0, 1, 2 cycle over twelve Snip records that carry code 0. Four stay 0 and eight
    // change, which gives ChangedSnipCount 8.
    SortedTank tank(block, copiertest::SortedPlxFor(block, {0, 1, 2})); // every third stays 0
    // An .orig that already exists, whatever it holds, turns the backup name to .backup, as
    // checked at the end.
    testkit::WriteFileBytes(tank.Index + ".orig", {1, 2, 3});
    testkit::WriteFileBytes(tank.Index + ".fixed", {4, 5, 6}); // left over: a dry run keeps it
    const auto tankBefore = Snapshot(tank.Tank);
    const auto blockBefore = Snapshot(tank.BlockFolder);

    TransferOptions options;
    options.DryRun = true;
    const TransferResult result = Transfer(tank.Plx, options);

    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(result.SpikeCount, 12u);
    EXPECT_EQ(result.SnipCount, 12u);
    EXPECT_EQ(result.ChangedSnipCount, 8u);
    EXPECT_EQ(result.BackupFile, tank.Index + ".backup");
    EXPECT_EQ(Snapshot(tank.Tank), tankBefore);
    EXPECT_EQ(Snapshot(tank.BlockFolder), blockBefore);

    PlxFile fewer = PlxFile::Load(tank.Plx);
    // Drops the last data block, a spike here, since the spike count falls from 12 to 11.
    fewer.Blocks.pop_back();
    fewer.Save(tank.Plx);
    const TransferResult mismatch = Transfer(tank.Plx, options);
    EXPECT_EQ(mismatch.Stage, TransferStage::CountMismatch);
    EXPECT_EQ(mismatch.SpikeCount, 11u);
    EXPECT_EQ(mismatch.SnipCount, 12u);
    EXPECT_EQ(Snapshot(tank.BlockFolder), blockBefore);
}

TEST(SortCodeTransfer, AFileThatOpensButCannotBeReadFailsInsteadOfLookingShort) {
    SKIP_ON_WINDOWS("the unreadable file is /proc/self/mem");
#ifndef _WIN32
    // This process's own memory opens as a regular file, and reading it from its start fails:
    // a half-read file must never pass for one that ended there.
    for (const bool plxUnreadable : {true, false}) {
        SCOPED_TRACE(plxUnreadable ? "PLX file" : "index");
        SortedTank tank;
        const wxString unreadable = plxUnreadable ? tank.Plx : tank.Index;
        wxRemoveFile(unreadable);
        // The transfer opens the link within its own process, so /proc/self/mem is this test
        // process's memory.
        ASSERT_EQ(symlink("/proc/self/mem", unreadable.fn_str()), 0);
        const auto before = Snapshot(tank.BlockFolder);

        // The index is read in a dry run: memory has no folder to write a new index into.
        TransferOptions options;
        options.DryRun = !plxUnreadable;
        const TransferResult result = Transfer(tank.Plx, options);

        EXPECT_EQ(result.Stage, plxUnreadable ? TransferStage::ReadPlx : TransferStage::ReadIndex);
        // Reading from offset 0 of a process's memory fails with EIO, because that address is not
        // mapped.
        EXPECT_EQ(TransferMessage(result), "Could not read " + unreadable + ": Input/output error");
        EXPECT_EQ(Snapshot(tank.BlockFolder), before);
    }
#endif
}

#ifndef _WIN32
namespace {
// Gives the permission bits, or -1 when the status cannot be read, as for a missing path.
int ModeOf(const wxString& path) {
    std::error_code error;
    const auto status = std::filesystem::status(testkit::FsPath(path), error);
    return error ? -1 : static_cast<int>(status.permissions() & std::filesystem::perms::mask);
}
} // namespace
#endif

TEST(SortCodeTransfer, TheNewIndexKeepsTheAccessRightsOfTheOldOne) {
    SKIP_ON_WINDOWS("files have access lists, not POSIX modes");
#ifndef _WIN32
    // A lab's shared tank: the index is writable by the group, whatever the user's umask says.
    for (const int mode : {0640, 0664, 0600}) {
        SortedTank tank;
        ASSERT_TRUE(wxFileName(tank.Index).SetPermissions(mode));
        const TransferResult result = Transfer(tank.Plx);
        ASSERT_TRUE(result.Completed) << TransferMessage(result);
        EXPECT_EQ(ModeOf(tank.Index), mode) << std::oct << mode;
        // The kept backup must carry the same mode as the index.
        EXPECT_EQ(ModeOf(tank.Index + ".orig"), mode) << std::oct << mode;
    }
#endif
}
