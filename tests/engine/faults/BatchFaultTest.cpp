// Every system call of a tank's discovery, of a block's store scan and of Vorlend's whole batch,
// failed in turn: a clean run is counted first, then the n-th call fails, for every n. A listing,
// a look or a size that fails is named with its path and the system's error, or leaves the
// outcome as the clean run had it: it is never taken for "no blocks", "no folder" or 0 bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "CheckCapture.h"
#include "RecordedProgress.h"
#include "TankBuilder.h"
#include "engine/batch/BlockFolderCheck.h"
#include "engine/batch/ConversionBatch.h"
#include "engine/conversion/BlockScan.h"
#include "engine/conversion/ConversionEngine.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"

namespace {

// The system's files with the n-th call failed (EIO), the looks at names among the calls counted.
// Removals are not counted: they are how a failed run tidies up.
class FailingNthCall : public FileSystem {
public:
    explicit FailingNthCall(int failAt) : m_failAt(failAt) {}

    int Calls() const { return m_calls; }
    // The call that failed; Ok when none did.
    const Result& Failed() const { return m_failed; }

    ResultOr<FileKind> KindOf(const wxString& path) override {
        if (Due()) {
            return Fail(Step::Open, path);
        }
        return FileSystem::KindOf(path);
    }
    ResultOr<wxString> ResolveLinks(const wxString& path) override {
        if (Due()) {
            return Fail(Step::Open, path);
        }
        return FileSystem::ResolveLinks(path);
    }
    Result ListFiles(const wxString& folder, const wxString& pattern, bool withHidden,
                     std::vector<wxString>& names) override {
        return Due() ? Fail(Step::List, folder)
                     : FileSystem::ListFiles(folder, pattern, withHidden, names);
    }
    Result ListFolders(const wxString& folder, const wxString& pattern, bool withHidden,
                       std::vector<wxString>& names) override {
        return Due() ? Fail(Step::List, folder)
                     : FileSystem::ListFolders(folder, pattern, withHidden, names);
    }
    Result OpenForReading(File& file, const wxString& path) override {
        return Due() ? Fail(Step::Open, path) : FileSystem::OpenForReading(file, path);
    }
    ResultOr<uint64_t> Length(File& file) override {
        if (Due()) {
            return Fail(Step::Read, file.Path());
        }
        return FileSystem::Length(file);
    }
    ResultOr<size_t> Read(File& file, void* data, size_t count) override {
        if (Due()) {
            return Fail(Step::Read, file.Path());
        }
        return FileSystem::Read(file, data, count);
    }
    ResultOr<size_t> Write(File& file, const void* data, size_t count) override {
        if (Due()) {
            return Fail(Step::Write, file.Path());
        }
        return FileSystem::Write(file, data, count);
    }
    Result Seek(File& file, uint64_t offset) override {
        return Due() ? Fail(Step::Seek, file.Path()) : FileSystem::Seek(file, offset);
    }
    Result CreateTemporary(File& file, TemporaryFileGuard& guard, const wxString& path) override {
        return Due() ? Fail(Step::Create, path) : FileSystem::CreateTemporary(file, guard, path);
    }
    Result MoveTemporary(TemporaryFileGuard& guard, const wxString& finalPath) override {
        return Due() ? Fail(Step::Rename, finalPath) : FileSystem::MoveTemporary(guard, finalPath);
    }
    Result FlushAndClose(File& file) override {
        if (Due()) {
            const wxString path = file.Path();
            file.Close();
            return Fail(Step::Flush, path);
        }
        return FileSystem::FlushAndClose(file);
    }

private:
    bool Due() { return ++m_calls == m_failAt; }

    Result Fail(Step step, const wxString& path) {
        const Result failure = SystemFailure(step, path, EIO);
        if (m_failed.Ok()) {
            m_failed = failure;
        }
        return failure;
    }

    int m_failAt;
    int m_calls = 0;
    Result m_failed;
};

// The folders' names, which are the same in every run's tank.
std::vector<wxString> NamesOf(const std::vector<wxString>& folders) {
    std::vector<wxString> names;
    for (const wxString& folder : folders) {
        names.push_back(DisplayNameOf(folder));
    }
    return names;
}

std::string RunName(const char* what, int n) {
    return std::string(what) + ", call " + std::to_string(n) + " failed";
}

// The failure names the call that failed: its path and the system's error.
bool Names(const Result& told, const Result& failed) {
    return !told.Ok() && told.Path() == failed.Path() && told.SystemError() == EIO;
}

// The tank Rat: two blocks with spikes and a stream, and a folder of notes, which is no block.
struct Tank {
    testkit::TempFolder Root;
    wxString Folder;

    Tank() : Folder(Root / "Rat") {
        testkit::TankBuilder block;
        block.AddHeader();
        for (int i = 0; i < 8; ++i) {
            block.AddSnip("eNeu", 1, 0, 1.0 + 0.01 * i, std::vector<float>(16, 0.25f));
            block.AddStream("LFP1", 1, 1.0 + 0.01 * i, 2, std::vector<double>(16, 0.5));
        }
        block.WriteBlock(Folder, "B-1");
        block.WriteBlock(Folder, "B-2");
        wxFileName::Mkdir(Folder + "/Notes");
    }

    // As the tank's listing names its folders, with the system's separator.
    wxString Block(const char* name) const {
        return Folder + wxFileName::GetPathSeparator() + name;
    }
};

TEST(BatchFaults, ATankWhoseListingOrLooksFailSaysWhyAndNeverHasNoBlocks) {
    int clean = 0;
    std::vector<wxString> blocks;
    {
        Tank tank;
        FailingNthCall counting(0);
        const FolderCheck check = CheckBlockFolder(counting, tank.Folder);
        ASSERT_EQ(check.Verdict, FolderVerdict::Tank);
        blocks = NamesOf(check.Blocks);
        ASSERT_EQ(blocks.size(), 2u);
        clean = counting.Calls();
    }
    for (int n = 1; n <= clean; ++n) {
        const std::string run = RunName("a tank's discovery", n);
        Tank tank;
        FailingNthCall files(n);
        const FolderCheck check = CheckBlockFolder(files, tank.Folder);
        if (check.Verdict == FolderVerdict::Tank) {
            // A block that cannot be looked at is still one of the tank's blocks, and so is a
            // folder that cannot be: it may be one, and the user must hear of it.
            std::vector<wxString> expected = blocks;
            if (files.Failed().Path() == tank.Block("Notes")) {
                expected.push_back("Notes");
            }
            EXPECT_EQ(NamesOf(check.Blocks), expected) << run << ": " << files.Failed().Words();
            continue;
        }
        EXPECT_EQ(check.Verdict, FolderVerdict::Unreadable) << run;
        EXPECT_NE(check.Reason.find(SystemReason(EIO)), wxString::npos)
            << run << ": " << check.Reason;
        EXPECT_TRUE(check.Blocks.empty()) << run;
    }
    // The tank's own listing, its first call, failed: its blocks are a failure, never none.
    Tank tank;
    FailingNthCall files(1);
    const ResultOr<std::vector<wxString>> listed = TankBlocks(files, tank.Folder);
    ASSERT_FALSE(listed);
    EXPECT_TRUE(Names(listed.Failure(), files.Failed())) << listed.Failure().Words();
}

TEST(BatchFaults, AStoreScanWhoseOpenReadOrListingFailsNamesIt) {
    Tank tank;
    const wxString index = FindFirstBlockFile(tank.Block("B-1"), "*.tsq");
    FailingNthCall counting(0);
    const BlockIndexScan whole = ScanBlockIndex(index, counting);
    ASSERT_TRUE(whole.Opened && !whole.ReadFailed);
    ASSERT_EQ(whole.Stores.size(), 2u);
    const int clean = counting.Calls();
    int failures = 0;
    for (int n = 1; n <= clean; ++n) {
        const std::string run = RunName("a store scan", n);
        FailingNthCall files(n);
        const BlockIndexScan scan = ScanBlockIndex(index, files);
        // Every failure is named, the look for the block's .sev files among them: their
        // streams are then not offered, which is never taken for a block without any.
        EXPECT_TRUE(Names(scan.Failure, files.Failed())) << run << ": " << scan.Failure.Words();
        if (scan.Opened && !scan.ReadFailed) {
            EXPECT_EQ(files.Failed().FailedStep(), Step::List) << run;
            EXPECT_EQ(scan.Stores.size(), whole.Stores.size()) << run;
            continue;
        }
        ++failures;
    }
    EXPECT_GE(failures, 2); // the open and the read
}

// Converts through the failing files, as the desktop's and vorlend-cli's front-ends convert
// through the system's; keeps what the batch told it.
class RecordingFrontEnd : public ConversionFrontEnd {
public:
    explicit RecordingFrontEnd(FileSystem& files) : m_files(files) {}

    std::vector<uint64_t> Planned;
    std::vector<int> Counts; // the "of N" of each block started

    void BlocksPlanned(const std::vector<uint64_t>& blockBytes) override { Planned = blockBytes; }
    bool MayOverwrite(const wxString&, wxString&) override { return true; }
    void BlockStarting(int, int count, const wxString&) override { Counts.push_back(count); }
    BlockConversion Convert(const ConversionSettings& settings) override {
        testkit::RecordedProgress progress;
        const ConversionResult result = ConvertBlock(settings, progress, m_files);
        return {result.Completed, result.Failure, result.Stopped, {},
                result.Problem,   result.Damage,  result.Warnings};
    }

private:
    FileSystem& m_files;
};

ConversionSettings AllBlocksOf(const Tank& tank) {
    ConversionSettings choice;
    choice.BlockPath = tank.Block("B-1");
    choice.ConvertAllBlocks = true;
    choice.SpikeStore = StoreInfo{Snip, testkit::StoreCode("eNeu"), 0, 24414.0625f};
    choice.LfpStore = StoreInfo{Stream, testkit::StoreCode("LFP1"), 2, 1017.25f};
    choice.ChannelSelection[1] = true;
    return choice;
}

struct BatchRun {
    ConversionBatchReport Report;
    std::vector<uint64_t> Planned;
    std::vector<int> Counts;
    // The sizes of the PLX files of B-1 and B-2, 0 where none (their headers hold the time
    // they were made, so their bytes differ from run to run).
    std::vector<size_t> Plx;
};

BatchRun RunBatch(const Tank& tank, FileSystem& files) {
    wxLogNull quiet;
    testkit::CheckCapture checks; // a write cut short fails a check: the report tells it
    RecordingFrontEnd frontEnd(files);
    BatchRun run;
    run.Report = RunConversionBatch(AllBlocksOf(tank), frontEnd, files);
    run.Planned = frontEnd.Planned;
    run.Counts = frontEnd.Counts;
    for (const char* name : {"B-1", "B-2"}) {
        const wxString plx = PlxPathForBlock(tank.Block(name));
        run.Plx.push_back(wxFileName::FileExists(plx) ? testkit::ReadFileBytes(plx).size() : 0);
    }
    return run;
}

// Every result the batch's report holds: the tank's and each folder's.
std::vector<Result> ProblemsOf(const ConversionBatchReport& report) {
    std::vector<Result> problems{report.Problem};
    for (const BlockReport& block : report.Blocks) {
        problems.push_back(block.Problem);
    }
    return problems;
}

TEST(BatchFaults, ABatchWhoseNthCallFailsNamesItOrEndsAsTheCleanRunDid) {
    BatchRun whole;
    int clean = 0;
    {
        Tank tank;
        FailingNthCall counting(0);
        whole = RunBatch(tank, counting);
        ASSERT_EQ(whole.Report.Count(BlockFate::Converted), 2u);
        ASSERT_EQ(whole.Report.BlockCount(), 2);
        ASSERT_EQ(whole.Planned.size(), 2u);
        ASSERT_GT(whole.Plx[0], 0u);
        clean = counting.Calls();
    }
    ASSERT_GT(clean, 20);
    int named = 0;
    for (int n = 1; n <= clean; ++n) {
        const std::string run = RunName("a batch", n);
        Tank tank;
        FailingNthCall files(n);
        const BatchRun batch = RunBatch(tank, files);
        ASSERT_FALSE(files.Failed().Ok()) << run;
        // No size is ever taken for nothing.
        for (uint64_t bytes : batch.Planned) {
            EXPECT_GT(bytes, 0u) << run;
        }
        const std::vector<Result> problems = ProblemsOf(batch.Report);
        const bool told = std::any_of(problems.begin(), problems.end(), [&](const Result& problem) {
            return Names(problem, files.Failed());
        });
        if (!told) {
            // A look the batch may go around: the outcome is the clean run's.
            EXPECT_EQ(batch.Report.Count(BlockFate::Converted), 2u)
                << run << ": " << files.Failed().Words();
            EXPECT_EQ(batch.Planned, whole.Planned) << run;
            EXPECT_EQ(batch.Plx, whole.Plx) << run;
            continue;
        }
        ++named;
        if (!batch.Report.NothingToConvert.empty()) {
            // The tank that cannot be listed is said so, never "no block was found".
            EXPECT_TRUE(Names(batch.Report.Problem, files.Failed())) << run;
            EXPECT_NE(batch.Report.NothingToConvert.find(SystemReason(EIO)), wxString::npos)
                << run << ": " << batch.Report.NothingToConvert;
            continue;
        }
        // Every block is counted, whatever failed (Notes too, when it cannot be looked at); the
        // progress's "of N" is the report's.
        const int blocks = files.Failed().Path() == tank.Block("Notes") ? 3 : 2;
        EXPECT_EQ(batch.Report.BlockCount(), blocks) << run;
        for (int count : batch.Counts) {
            EXPECT_EQ(count, blocks) << run;
        }
        for (const BlockReport& block : batch.Report.Blocks) {
            if (block.Fate != BlockFate::Converted && block.Fate != BlockFate::NotABlock) {
                EXPECT_FALSE(block.Reason.empty()) << run << ": " << block.Name;
            }
        }
    }
    EXPECT_GT(named, clean / 2);
}

} // namespace
