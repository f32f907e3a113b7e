// Every system call of a transfer, of a sort file's writing, of both undos and of a conversion,
// failed in turn: a clean run is counted first, then the n-th call fails in each way a disk fails,
// for every n. Whatever fails, the index holds the whole old or the whole new index, the PLX file
// is absent, the older one or whole, nothing a run made is left behind, and the result names the
// step, the path and the system's error of the call that failed.

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "CheckCapture.h"
#include "FaultyFiles.h"
#include "RecordedProgress.h"
#include "SortFiles.h"
#include "TankBuilder.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/transfer/IndexRestore.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "engine/transfer/SortFileTransfer.h"
#include "formats/tdt/SortResultFile.h"
#include "platform/FileSystem.h"
#include "tests/engine/transfer/CopierFixture.h"

namespace {

using Snapshot = std::map<wxString, std::vector<unsigned char>>;

// What a failure must say: the step, path and system error of the call that failed.
void ExpectNamed(const Result& told, const Result& failed, const std::string& run) {
    EXPECT_FALSE(told.Ok()) << run;
    EXPECT_EQ(told.FailedStep(), failed.FailedStep()) << run << ": " << told.Words();
    EXPECT_EQ(told.Path(), failed.Path()) << run << ": " << told.Words();
    EXPECT_EQ(told.SystemError(), failed.SystemError()) << run << ": " << told.Words();
    EXPECT_FALSE(told.Words().empty()) << run;
}

// A failed call a run may go around and still complete: a listing (of leftovers to remove), a
// hard link (the backup is copied instead) or the flush of a folder's entries once the new index
// has its name. Any other failure must fail the run.
bool CanBeGoneAround(const Result& failed, const wxString& folder) {
    return failed.Ok() || failed.FailedStep() == Step::List || failed.FailedStep() == Step::Link ||
           (failed.FailedStep() == Step::Flush && failed.Path() == folder);
}

std::string RunName(const char* engine, int n, Fault fault) {
    return std::string(engine) + ", call " + std::to_string(n) + " failed with " + NameOf(fault);
}

TransferResult Transfer(const copiertest::SortedTank& tank, FileSystem& files) {
    wxLogNull quiet;
    testkit::RecordedProgress progress;
    TransferOptions options;
    options.Files = &files;
    return TransferSortCodes(tank.Plx, progress, options);
}

TEST(FaultInjection, ATransferWhoseNthCallFailsLeavesTheOldIndexOrTheWholeNewOneAndSaysWhy) {
    int clean = 0;
    {
        copiertest::SortedTank tank;
        FaultyFiles counting(0, Fault::InputOutput);
        ASSERT_TRUE(Transfer(tank, counting).Completed);
        ASSERT_EQ(testkit::ReadFileBytes(tank.Index), tank.NewIndex);
        clean = counting.Calls();
    }
    ASSERT_GT(clean, 10);
    int failures = 0;
    for (Fault fault : kFaults) {
        for (int n = 1; n <= clean; ++n) {
            const std::string run = RunName("transfer", n, fault);
            copiertest::SortedTank tank;
            const Snapshot before = copiertest::Snapshot(tank.BlockFolder);
            FaultyFiles files(n, fault);
            const TransferResult result = Transfer(tank, files);
            Snapshot after = copiertest::Snapshot(tank.BlockFolder);
            if (result.Completed) {
                EXPECT_TRUE(CanBeGoneAround(files.Failed(), tank.BlockFolder))
                    << run << ": " << files.Failed().Words();
                EXPECT_EQ(after[wxFileName(tank.Index).GetFullName()], tank.NewIndex) << run;
                EXPECT_EQ(after[wxFileName(tank.Index).GetFullName() + ".orig"], tank.OldIndex)
                    << run;
                EXPECT_EQ(after.size(), before.size() + 1) << run; // the backup alone is new
                continue;
            }
            ++failures;
            ExpectNamed(result.Problem, files.Failed(), run);
            EXPECT_FALSE(TransferMessage(result).empty()) << run;
            // Before the swap nothing is changed; a backup kept whole may stay.
            const wxString orig = wxFileName(tank.Index).GetFullName() + ".orig";
            if (after.count(orig)) {
                EXPECT_EQ(after[orig], tank.OldIndex) << run;
                after.erase(orig);
            }
            EXPECT_EQ(after, before) << run;
        }
    }
    EXPECT_GT(failures, clean); // most calls cannot be gone around
}

// A block of one snippet store, sorted, with a sort file of the name already there when asked.
struct SortFileCase {
    copiertest::SortedTank Tank;
    wxString SortFile;
    std::vector<unsigned char> Older;

    explicit SortFileCase(bool withOlder)
        : Tank(copiertest::SingleStoreBlock(),
               copiertest::SortedPlxFor(copiertest::SingleStoreBlock(), {1, 2, 0, 3})),
          SortFile(copiertest::SortFileOf(Tank, "PLX")) {
        if (withOlder) {
            wxFileName::Mkdir(wxFileName(SortFile).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            Older.assign(kSortResultChannelMapBytes + 7, 0x11);
            testkit::WriteFileBytes(SortFile, Older);
        }
    }

    TransferResult Write(FileSystem& files) {
        wxLogNull quiet;
        testkit::RecordedProgress progress;
        TransferOptions options;
        options.Files = &files;
        return WriteSortFile(Tank.Plx, "PLX", progress, options);
    }

    // The sort folder's files, or none where it is not there.
    Snapshot SortFolder() const {
        const wxString folder = wxFileName(SortFile).GetPath();
        return wxFileName::DirExists(folder) ? copiertest::Snapshot(folder) : Snapshot();
    }
};

TEST(FaultInjection, ASortFileWhoseNthCallFailsIsTheOldOneOrTheWholeNewOneAndSaysWhy) {
    std::vector<unsigned char> whole;
    int clean = 0;
    {
        SortFileCase sort(true);
        FaultyFiles counting(0, Fault::InputOutput);
        ASSERT_TRUE(sort.Write(counting).Completed);
        whole = testkit::ReadFileBytes(sort.SortFile);
        clean = counting.Calls();
    }
    ASSERT_GT(clean, 8);
    const wxString name = "eNeu.SortResult";
    int failures = 0;
    for (const bool withOlder : {false, true}) {
        for (Fault fault : kFaults) {
            for (int n = 1; n <= clean + 2; ++n) {
                const std::string run =
                    RunName(withOlder ? "sort file over an older one" : "sort file", n, fault);
                SortFileCase sort(withOlder);
                const Snapshot blockBefore = copiertest::Snapshot(sort.Tank.BlockFolder);
                FaultyFiles files(n, fault);
                const TransferResult result = sort.Write(files);
                Snapshot after = sort.SortFolder();
                // The index and the rest of the block are never touched.
                Snapshot blockAfter = copiertest::Snapshot(sort.Tank.BlockFolder);
                blockAfter.erase("sort");
                Snapshot blockExpected = blockBefore;
                blockExpected.erase("sort");
                EXPECT_EQ(blockAfter, blockExpected) << run;
                if (result.Completed) {
                    EXPECT_TRUE(
                        CanBeGoneAround(files.Failed(), wxFileName(sort.SortFile).GetPath()))
                        << run << ": " << files.Failed().Words();
                    EXPECT_EQ(after[name], whole) << run;
                    if (withOlder) {
                        EXPECT_EQ(after[name + ".backup"], sort.Older) << run;
                    }
                    EXPECT_EQ(after.size(), withOlder ? 2u : 1u) << run;
                    continue;
                }
                ++failures;
                ExpectNamed(result.Problem, files.Failed(), run);
                EXPECT_FALSE(TransferMessage(result).empty()) << run;
                // The older sort file or none; a backup kept whole may stay; nothing else.
                if (after.count(name + ".backup")) {
                    EXPECT_EQ(after[name + ".backup"], sort.Older) << run;
                    after.erase(name + ".backup");
                }
                Snapshot expected;
                if (withOlder) {
                    expected[name] = sort.Older;
                }
                EXPECT_EQ(after, expected) << run;
            }
        }
    }
    EXPECT_GT(failures, clean);
}

TEST(FaultInjection, AnUndoOfASortFileWhoseNthCallFailsSwapsBothSortsWholeOrNeitherAndSaysWhy) {
    const wxString name = "eNeu.SortResult";
    // The sort folder after a sort file was written over another: the new one and the backup.
    auto arrange = [](SortFileCase& sort) {
        FileSystem& system = SystemFileSystem();
        EXPECT_TRUE(sort.Write(system).Completed);
        return sort.SortFolder();
    };
    int clean = 0;
    {
        SortFileCase sort(true);
        arrange(sort);
        FaultyFiles counting(0, Fault::InputOutput);
        wxLogNull quiet;
        ASSERT_TRUE(RestoreSortFile(sort.Tank.Plx, "PLX", &counting).Completed);
        EXPECT_EQ(testkit::ReadFileBytes(sort.SortFile), sort.Older);
        clean = counting.Calls();
    }
    ASSERT_GT(clean, 3);
    int failures = 0;
    // An undo copies whole files, which a short write fails at once: a disk that fills is ENOSPC.
    for (Fault fault : {Fault::InputOutput, Fault::NoSpace}) {
        for (int n = 1; n <= clean + 1; ++n) {
            const std::string run = RunName("undo of a sort file", n, fault);
            SortFileCase sort(true);
            const Snapshot before = arrange(sort);
            FaultyFiles files(n, fault);
            wxLogNull quiet;
            const TransferResult result = RestoreSortFile(sort.Tank.Plx, "PLX", &files);
            const Snapshot after = sort.SortFolder();
            if (result.Completed) {
                EXPECT_TRUE(CanBeGoneAround(files.Failed(), wxFileName(sort.SortFile).GetPath()))
                    << run << ": " << files.Failed().Words();
                // The earlier sort back, and the one it replaced kept in its turn.
                EXPECT_EQ(after,
                          (Snapshot{{name, sort.Older}, {name + ".backup", before.at(name)}}))
                    << run;
                continue;
            }
            ++failures;
            ExpectNamed(result.Problem, files.Failed(), run);
            EXPECT_FALSE(TransferMessage(result).empty()) << run;
            EXPECT_EQ(after, before) << run;
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(FaultInjection, AnUndoOfTheIndexWhoseNthCallFailsNeverLosesTheSortedIndexAndSaysWhy) {
    const auto arrange = [](copiertest::SortedTank& tank) {
        wxLogNull quiet;
        testkit::RecordedProgress progress;
        EXPECT_TRUE(TransferSortCodes(tank.Plx, progress).Completed);
    };
    int clean = 0;
    {
        copiertest::SortedTank tank;
        arrange(tank);
        FaultyFiles counting(0, Fault::InputOutput);
        wxLogNull quiet;
        ASSERT_TRUE(RestoreOriginalIndex(tank.Plx, &counting).Completed);
        clean = counting.Calls();
    }
    ASSERT_GT(clean, 3);
    int failures = 0;
    // An undo copies whole files, which a short write fails at once: a disk that fills is ENOSPC.
    for (Fault fault : {Fault::InputOutput, Fault::NoSpace}) {
        for (int n = 1; n <= clean + 1; ++n) {
            const std::string run = RunName("undo of the index", n, fault);
            copiertest::SortedTank tank;
            arrange(tank);
            const wxString index = wxFileName(tank.Index).GetFullName();
            const Snapshot before = copiertest::Snapshot(tank.BlockFolder);
            FaultyFiles files(n, fault);
            wxLogNull quiet;
            const TransferResult result = RestoreOriginalIndex(tank.Plx, &files);
            Snapshot after = copiertest::Snapshot(tank.BlockFolder);
            // The index as recorded is never touched.
            EXPECT_EQ(after[index + ".orig"], tank.OldIndex) << run;
            if (result.Completed) {
                EXPECT_TRUE(CanBeGoneAround(files.Failed(), tank.BlockFolder))
                    << run << ": " << files.Failed().Words();
                EXPECT_EQ(after[index], tank.OldIndex) << run;
                // The sorted index is kept: an undo that could not keep it must not go on.
                EXPECT_EQ(after[index + ".backup"], tank.NewIndex) << run;
                EXPECT_EQ(after.size(), before.size() + 1) << run;
                continue;
            }
            ++failures;
            ExpectNamed(result.Problem, files.Failed(), run);
            EXPECT_FALSE(TransferMessage(result).empty()) << run;
            // The sorted index in place; a backup of it kept whole may stay; nothing else.
            if (after.count(index + ".backup")) {
                EXPECT_EQ(after[index + ".backup"], tank.NewIndex) << run;
                after.erase(index + ".backup");
            }
            EXPECT_EQ(after, before) << run;
        }
    }
    EXPECT_GT(failures, 0);
}

// A block with spikes, strobes and a stream, to be converted whole.
testkit::TankBuilder RecordedBlock() {
    testkit::TankBuilder block;
    block.AddHeader();
    block.AddMark(0.0, 1);
    for (int i = 0; i < 40; ++i) {
        const double time = 0.01 * i;
        block.AddSnip("eNeu", static_cast<uint16_t>(1 + i % 2), 0, time,
                      std::vector<float>(30, 0.25f * static_cast<float>(i)));
        block.AddStrobe("Strb", time + 0.005, i);
        block.AddStream("LFP1", 1, time, 2, std::vector<double>(16, 1.0));
    }
    block.AddMark(1.0, 2);
    return block;
}

struct ConversionCase {
    testkit::TempFolder Tank;
    ConversionSettings Settings;

    // A sorted case takes its spikes' units from a sort kept beside the block.
    explicit ConversionCase(const std::vector<unsigned char>* olderPlx, bool sorted = false) {
        const testkit::TankBuilder block = RecordedBlock();
        Settings.BlockPath = block.WriteBlock(Tank.Path(), "Block-1");
        if (sorted) {
            testkit::WriteSort(Settings.BlockPath, "PLX", "eNeu",
                               testkit::SortOf(block, "eNeu", {{2, 3}, {5, -1}}));
            Settings.SortName = "PLX";
        }
        const wxString base =
            Settings.BlockPath + "/" + wxFileName(Tank.Path()).GetFullName() + "_Block-1";
        Settings.TsqPath = base + ".tsq";
        Settings.TevPath = base + ".tev";
        Settings.PlxPath = Settings.BlockPath + ".plx";
        Settings.SpikeStore = StoreInfo{Snip, testkit::StoreCode("eNeu"), 0, 24414.0625f};
        Settings.EventStores = {StoreInfo{StrobeOn, testkit::StoreCode("Strb"), 0, 0.f}};
        Settings.LfpStore = StoreInfo{Stream, testkit::StoreCode("LFP1"), 2, 1017.25f};
        for (uint16_t channel = 1; channel <= 2; ++channel) {
            Settings.ChannelSelection[channel] = true;
        }
        if (olderPlx) {
            testkit::WriteFileBytes(Settings.PlxPath, *olderPlx);
        }
    }

    ConversionResult Convert(FileSystem& files) {
        wxLogNull quiet;
        testkit::CheckCapture checks;
        testkit::RecordedProgress progress;
        return ConvertBlock(Settings, progress, files);
    }
};

// Every call of a conversion failed in turn, for one kind of case.
void FailEachCallOfAConversion(const std::vector<unsigned char>* olderPlx, bool sorted,
                               const char* name) {
    std::vector<unsigned char> whole;
    int clean = 0;
    {
        ConversionCase block(olderPlx, sorted);
        FaultyFiles counting(0, Fault::InputOutput);
        ASSERT_TRUE(block.Convert(counting).Completed) << name;
        whole = testkit::ReadFileBytes(block.Settings.PlxPath);
        clean = counting.Calls();
    }
    ASSERT_GT(clean, 5);
    int failures = 0;
    for (Fault fault : kFaults) {
        for (int n = 1; n <= clean; ++n) {
            const std::string run = RunName(name, n, fault);
            ConversionCase block(olderPlx, sorted);
            const Snapshot before = copiertest::Snapshot(block.Tank.Path());
            FaultyFiles files(n, fault);
            const ConversionResult result = block.Convert(files);
            Snapshot after = copiertest::Snapshot(block.Tank.Path());
            const wxString plxName = wxFileName(block.Settings.PlxPath).GetFullName();
            if (result.Completed) {
                EXPECT_TRUE(result.Problem.Ok()) << run;
                EXPECT_EQ(after.size(), before.size() + (olderPlx ? 0 : 1)) << run;
                if (!result.DataReadProblem.Ok()) {
                    // A sample read that failed is a failed check, and the file goes on
                    // without those samples: whole, but not the clean run's bytes.
                    ExpectNamed(result.DataReadProblem, files.Failed(), run);
                    EXPECT_EQ(after[plxName].size(), whole.size()) << run;
                } else {
                    EXPECT_TRUE(CanBeGoneAround(files.Failed(), wxString()))
                        << run << ": " << files.Failed().Words();
                    EXPECT_EQ(after[plxName], whole) << run;
                }
                continue;
            }
            ++failures;
            ExpectNamed(result.Problem, files.Failed(), run);
            EXPECT_EQ(result.Problem.Words(), result.Failure) << run;
            EXPECT_EQ(after, before) << run; // the older file or none, and no temporary file
        }
    }
    EXPECT_GT(2 * failures, clean) << name; // most calls cannot be gone around
}

TEST(FaultInjection, AConversionWhoseNthCallFailsLeavesNoTornPlxFileAndSaysWhy) {
    const std::vector<unsigned char> older(100, 0x42);
    FailEachCallOfAConversion(nullptr, false, "conversion");
    FailEachCallOfAConversion(&older, false, "conversion over an older PLX file");
    // The sort's file is read through the same calls, and a failure of them fails the block.
    FailEachCallOfAConversion(nullptr, true, "conversion with a sort");
}

} // namespace
