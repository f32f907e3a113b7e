#include "engine/batch/ConversionBatch.h"

#include <algorithm>

#include <wx/log.h>

#include "engine/batch/BatchBytes.h"
#include "engine/batch/ProblemWords.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/PlxOutputFile.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"

namespace {

const wxString kStopped = "not started, as the batch was stopped";

// A folder of the batch as it was found before anything was converted.
struct PlannedFolder {
    BlockReport Report;
    bool IsBlock = false;
    uint64_t Bytes = 0; // of its index and data files, for the batch's progress
};

PlannedFolder Plan(FileSystem& files, const wxString& folder) {
    PlannedFolder planned;
    BlockReport& report = planned.Report;
    report.Folder = folder;
    report.Name = DisplayNameOf(folder);
    report.PlxPath = PlxPathForBlock(folder);
    const BlockFolderLook look = LookAtBlockFolder(files, folder);
    report.CountsAsBlock = CountsAsBlock(look);
    report.Reason = BlockFolderProblem(look);
    if (look.State == FolderState::Block) {
        // A file whose size cannot be told cannot be converted either: said now, never
        // weighed as nothing.
        const ResultOr<uint64_t> bytes = BlockBytes(files, look.Index.Path, look.Data.Path);
        if (bytes) {
            planned.IsBlock = true;
            planned.Bytes = bytes.Value();
            return planned;
        }
        report.Fate = BlockFate::Failed;
        report.Reason = BlockFileUnreadable(bytes.Failure());
        report.Problem = bytes.Failure();
        return planned;
    }
    const bool broken =
        look.State == FolderState::LacksAFile || look.State == FolderState::NothingOfABlock;
    report.Fate = broken ? BlockFate::NotABlock : BlockFate::Failed;
    report.Problem = look.Failure;
    return planned;
}

// While it lives, the toolkit's errors, warnings and messages go into the report (under the
// block at hand) and to the front-end; its other messages go on to the target that was active
// before, which is active again when this ends.
class BatchLog : public wxLog {
public:
    BatchLog(ConversionBatchReport& report, ConversionFrontEnd& frontEnd)
        : m_report(report), m_frontEnd(frontEnd), m_previous(wxLog::GetActiveTarget()) {
        wxLog::SetActiveTarget(this);
    }
    ~BatchLog() override { wxLog::SetActiveTarget(m_previous); }
    BatchLog(const BatchLog&) = delete;
    BatchLog& operator=(const BatchLog&) = delete;

    // Messages from now on belong to this block; null: to the batch.
    void Into(BlockReport* block) { m_block = block; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override {
        if (level > wxLOG_Message) {
            if (m_previous) {
                m_previous->LogRecord(level, message, info);
            }
            return;
        }
        wxUIntPtr code = 0;
        const wxString systemError = info.GetNumValue(wxLOG_KEY_SYS_ERROR_CODE, &code)
                                         ? wxSysErrorMsgStr(static_cast<unsigned long>(code))
                                         : wxString();
        (m_block ? m_block->Messages : m_report.Messages).push_back({message, systemError});
        m_frontEnd.Logged(message);
    }

private:
    ConversionBatchReport& m_report;
    ConversionFrontEnd& m_frontEnd;
    wxLog* m_previous;
    BlockReport* m_block = nullptr;
};

// Converts one block that was found to be one, unless something stands in the way; true when
// the user asked to stop the batch.
bool ConvertPlannedBlock(FileSystem& files, BlockReport& block, const ConversionSettings& choice,
                         int ordinal, int count, int& started, ConversionFrontEnd& frontEnd) {
    ConversionSettings settings = choice;
    // The folder may have changed since it was listed.
    const BlockFolderLook look = LookAtBlockFolder(files, block.Folder);
    block.Reason = BlockFolderProblem(look);
    if (!block.Reason.empty()) {
        block.Fate = BlockFate::Failed;
        block.Problem = look.Failure;
        return false;
    }
    settings.TsqPath = look.Index.Path;
    settings.TevPath = look.Data.Path;
    settings.PlxPath = block.PlxPath;
    // No answer can put a PLX file where a folder is: nothing is asked.
    block.Reason = PlxOutputFile::FolderInTheWay(settings.PlxPath, files);
    if (!block.Reason.empty()) {
        block.Fate = BlockFate::Failed;
        return false;
    }
    // What a run killed outright (never one still running) left behind goes first.
    block.RemovedLeftovers = PlxOutputFile::RemoveLeftovers(settings.PlxPath, files);
    const ResultOr<FileKind> earlier = files.KindOf(settings.PlxPath);
    if (!earlier) {
        block.Fate = BlockFate::Failed;
        block.Reason = earlier.Failure().Words();
        block.Problem = earlier.Failure();
        return false;
    }
    if (earlier.Value() != FileKind::Missing &&
        !frontEnd.MayOverwrite(settings.PlxPath, block.Reason)) {
        block.Fate = BlockFate::SkippedByChoice;
        return false;
    }
    block.Reason.clear();
    ++started;
    frontEnd.BlockStarting(ordinal, count, block.Name);
    const BlockConversion conversion = frontEnd.Convert(settings);
    block.Checks = conversion.Checks;
    if (conversion.Completed) {
        block.Warnings = IndexWarnings(conversion.Damage);
        block.Warnings.insert(block.Warnings.end(), conversion.Warnings.begin(),
                              conversion.Warnings.end());
    }
    block.Fate = conversion.Completed ? BlockFate::Converted : BlockFate::Failed;
    // The system's reason goes with the failure wherever it is shown, said once.
    block.Reason = conversion.Completed ? wxString()
                                        : WithSystemReason(conversion.Failure, conversion.Problem);
    block.Problem = conversion.Problem;
    return conversion.Stopped;
}

} // namespace

wxString BlockReport::SystemReason() const {
    return Problem.SystemError() != 0 ? ::SystemReason(Problem.SystemError()) : wxString();
}

bool CountsAsBlock(const BlockReport& folder, bool allBlocks) {
    return !allBlocks || folder.CountsAsBlock;
}

int ConversionBatchReport::BlockCount() const {
    return static_cast<int>(std::count_if(Blocks.begin(), Blocks.end(), [&](const BlockReport& b) {
        return CountsAsBlock(b, AllBlocks);
    }));
}

size_t ConversionBatchReport::Count(BlockFate fate) const {
    return static_cast<size_t>(std::count_if(Blocks.begin(), Blocks.end(),
                                             [&](const BlockReport& b) { return b.Fate == fate; }));
}

BlockConversion ConvertCountingChecks(const ConversionSettings& settings, ProgressSink& progress) {
    // A failed check is told with the block it failed in and the file it is about.
    FailedCheckTally checks({DisplayNameOf(TankFolderOf(settings.TsqPath)), settings.TsqPath,
                             settings.TevPath, settings.PlxPath});
    const ConversionResult result = ConvertBlock(settings, progress);
    return {result.Completed, result.Failure, result.Stopped, checks.Checks(),
            result.Problem,   result.Damage,  result.Warnings};
}

ConversionBatchReport RunConversionBatch(const ConversionSettings& choice,
                                         ConversionFrontEnd& frontEnd, FileSystem& files) {
    ConversionBatchReport report;
    report.AllBlocks = choice.ConvertAllBlocks;
    report.TankFolder = TankFolderOf(choice.BlockPath);
    BatchLog log(report, frontEnd);

    std::vector<PlannedFolder> plan;
    if (choice.ConvertAllBlocks) {
        const ResultOr<std::vector<wxString>> folders = TankFolders(files, report.TankFolder);
        if (!folders) {
            report.NothingToConvert = TankUnreadable(report.TankFolder, folders.Failure());
            report.Problem = folders.Failure();
            return report;
        }
        for (const wxString& folder : folders.Value()) {
            plan.push_back(Plan(files, folder));
        }
    } else {
        plan.push_back(Plan(files, choice.BlockPath));
    }
    const bool anyBlock = std::any_of(plan.begin(), plan.end(),
                                      [](const PlannedFolder& folder) { return folder.IsBlock; });
    const int count =
        static_cast<int>(std::count_if(plan.begin(), plan.end(), [&](const PlannedFolder& folder) {
            return CountsAsBlock(folder.Report, choice.ConvertAllBlocks);
        }));
    if (choice.ConvertAllBlocks && !anyBlock) {
        report.NothingToConvert = NoBlockInTank(report.TankFolder);
    }

    std::vector<uint64_t> blockBytes;
    for (const PlannedFolder& folder : plan) {
        if (folder.IsBlock) {
            blockBytes.push_back(folder.Bytes);
        }
    }
    frontEnd.BlocksPlanned(blockBytes);

    report.Blocks.reserve(plan.size()); // the log keeps a pointer to the block at hand
    int ordinal = 0;
    int started = 0;
    bool stopped = false;
    for (const PlannedFolder& folder : plan) {
        report.Blocks.push_back(folder.Report);
        BlockReport& block = report.Blocks.back();
        if (CountsAsBlock(block, choice.ConvertAllBlocks)) {
            ++ordinal;
        }
        log.Into(&block);
        const int startedBefore = started;
        if (folder.IsBlock && stopped) {
            block.Fate = BlockFate::NotStarted;
            block.Reason = kStopped;
        } else if (folder.IsBlock) {
            // "Stop" on a failed check's box stops the block and the rest of the batch.
            stopped = ConvertPlannedBlock(files, block, choice, ordinal, count, started, frontEnd);
        }
        if (folder.IsBlock && started == startedBefore) {
            frontEnd.BlockLeftOut();
        }
        log.Into(nullptr);
        frontEnd.BlockSettled(block);
    }
    return report;
}
