#include "engine/batch/ConversionBatch.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "engine/batch/NameOrder.h"
#include "engine/batch/ProblemWords.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/PlxOutputFile.h"
#include "engine/progress/BatchProgress.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/DiskFile.h"
#include "platform/FileSystem.h"

namespace {

const wxString kStopped = "not started, as the batch was stopped";

// Something of that pattern in the folder: a file, hidden or not, or a folder.
bool HoldsEntryLike(const wxString& folder, const wxString& pattern) {
    wxLogNull quiet;
    wxDir dir(folder);
    wxString name;
    return dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
}

// Why a block folder has no usable file of the pattern: none, a folder of that name, or a hidden
// file only.
wxString MissingBlockFile(const wxString& folder, const wxString& pattern, const char* kind) {
    wxLogNull quiet;
    wxDir dir(folder);
    wxString name;
    if (dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_DIRS | wxDIR_HIDDEN)) {
        return wxString::Format("%s is a folder, not the block's %s file", name, kind);
    }
    if (dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_FILES | wxDIR_HIDDEN)) {
        return wxString::Format("its only %s file, %s, is hidden", kind, name);
    }
    return wxString::Format("no %s file (%s) in the folder", kind, pattern.Mid(1));
}

// The folder cannot be listed: the system's reason; empty when it can.
wxString UnreadableReason(const wxString& folder) {
    long error = 0;
    return CanListFolder(folder, error) ? wxString()
                                        : wxSysErrorMsgStr(static_cast<unsigned long>(error));
}

// A folder of the batch as it was found before anything was converted.
struct PlannedFolder {
    BlockReport Report;
    bool IsBlock = false;
    uint64_t Bytes = 0; // of its index and data files, for the batch's progress
};

PlannedFolder Plan(const wxString& folder, const ConversionSettings& choice) {
    PlannedFolder planned;
    BlockReport& report = planned.Report;
    report.Folder = folder;
    report.Name = DisplayNameOf(folder);
    report.PlxPath = PlxPathForBlock(folder);
    ConversionSettings settings = choice;
    report.Reason = FindBlockFiles(folder, settings);
    if (report.Reason.empty()) {
        planned.IsBlock = true;
        planned.Bytes = BlockBytes(settings.TsqPath, settings.TevPath);
        return planned;
    }
    if (!wxDir::Exists(folder) || !UnreadableReason(folder).empty()) {
        report.Fate = BlockFate::Failed;
        return planned;
    }
    report.Fate = BlockFate::NotABlock;
    report.HoldsBlockFiles = HoldsEntryLike(folder, "*.tsq") || HoldsEntryLike(folder, "*.tev");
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
bool ConvertPlannedBlock(BlockReport& block, const ConversionSettings& choice, int ordinal,
                         int count, int& started, ConversionFrontEnd& frontEnd) {
    ConversionSettings settings = choice;
    // The folder may have changed since it was listed.
    block.Reason = FindBlockFiles(block.Folder, settings);
    if (!block.Reason.empty()) {
        block.Fate = BlockFate::Failed;
        return false;
    }
    settings.PlxPath = block.PlxPath;
    // No answer can put a PLX file where a folder is: nothing is asked.
    block.Reason = PlxOutputFile::FolderInTheWay(settings.PlxPath);
    if (!block.Reason.empty()) {
        block.Fate = BlockFate::Failed;
        return false;
    }
    // What a run killed outright (never one still running) left behind goes first.
    block.RemovedLeftovers = PlxOutputFile::RemoveLeftovers(settings.PlxPath);
    if (wxFileName::Exists(settings.PlxPath) &&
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
        block.Warnings.insert(block.Warnings.end(), conversion.StreamFileProblems.begin(),
                              conversion.StreamFileProblems.end());
    }
    block.Fate = conversion.Completed ? BlockFate::Converted : BlockFate::Failed;
    block.Reason = conversion.Completed ? wxString() : conversion.Failure;
    block.Problem = conversion.Problem;
    return conversion.Stopped;
}

} // namespace

std::vector<wxString> TankSubFolders(const wxString& tank) {
    std::vector<wxString> folders;
    wxLogNull quiet;
    wxDir dir(tank);
    wxString name;
    // A root ("/", "C:\\") ends with its separator already.
    const bool root = !tank.empty() && wxFileName::IsPathSeparator(tank.Last());
    for (bool found = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); found;
         found = dir.GetNext(&name)) {
        folders.push_back(root ? tank + name : tank + wxFileName::GetPathSeparator() + name);
    }
    std::stable_sort(folders.begin(), folders.end(), [](const wxString& a, const wxString& b) {
        return NaturallyBefore(DisplayNameOf(a), DisplayNameOf(b));
    });
    return folders;
}

wxString BlockReport::SystemReason() const {
    // The toolkit's message words the reason as the platform does ("Access is denied." on
    // Windows), so it goes first; the engine's own error code speaks where no message did.
    for (auto it = Messages.rbegin(); it != Messages.rend(); ++it) {
        if (!it->SystemError.empty()) {
            return it->SystemError;
        }
    }
    return Problem.SystemError() != 0 ? ::SystemReason(Problem.SystemError()) : wxString();
}

bool CountsAsBlock(const BlockReport& folder, bool allBlocks) {
    return !allBlocks || folder.Fate != BlockFate::NotABlock || folder.HoldsBlockFiles;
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

wxString FindBlockFiles(const wxString& folder, ConversionSettings& settings) {
    if (!wxDir::Exists(folder)) {
        return wxFileExists(folder) ? "it is a file, not a folder" : "there is no folder " + folder;
    }
    // A folder that cannot be listed would look like one without an index.
    if (const wxString reason = UnreadableReason(folder); !reason.empty()) {
        return "the folder cannot be read (" + reason + ")";
    }
    settings.TsqPath = FindFirstBlockFile(folder, "*.tsq");
    settings.TevPath = FindFirstBlockFile(folder, "*.tev");
    if (settings.TsqPath.empty() && settings.TevPath.empty() && !HoldsEntryLike(folder, "*.tsq") &&
        !HoldsEntryLike(folder, "*.tev")) {
        return "no index file (.tsq) or data file (.tev) in the folder";
    }
    if (settings.TsqPath.empty()) {
        return MissingBlockFile(folder, "*.tsq", "index");
    }
    if (settings.TevPath.empty()) {
        return MissingBlockFile(folder, "*.tev", "data");
    }
    return wxString();
}

BlockConversion ConvertCountingChecks(const ConversionSettings& settings, ProgressSink& progress) {
    // A failed check is told with the block it failed in and the file it is about.
    FailedCheckTally checks({DisplayNameOf(TankFolderOf(settings.TsqPath)), settings.TsqPath,
                             settings.TevPath, settings.PlxPath});
    const ConversionResult result = ConvertBlock(settings, progress);
    return {result.Completed, result.Failure, result.Stopped,           checks.Checks(),
            result.Problem,   result.Damage,  result.StreamFileProblems};
}

ConversionBatchReport RunConversionBatch(const ConversionSettings& choice,
                                         ConversionFrontEnd& frontEnd) {
    ConversionBatchReport report;
    report.AllBlocks = choice.ConvertAllBlocks;
    report.TankFolder = TankFolderOf(choice.BlockPath);
    BatchLog log(report, frontEnd);

    std::vector<PlannedFolder> plan;
    if (choice.ConvertAllBlocks) {
        if (const wxString reason = UnreadableReason(report.TankFolder); !reason.empty()) {
            report.NothingToConvert =
                "the tank folder " + report.TankFolder + " cannot be read (" + reason + ")";
            return report;
        }
        for (const wxString& folder : TankSubFolders(report.TankFolder)) {
            plan.push_back(Plan(folder, choice));
        }
    } else {
        plan.push_back(Plan(choice.BlockPath, choice));
    }
    const bool anyBlock = std::any_of(plan.begin(), plan.end(),
                                      [](const PlannedFolder& folder) { return folder.IsBlock; });
    const int count =
        static_cast<int>(std::count_if(plan.begin(), plan.end(), [&](const PlannedFolder& folder) {
            return CountsAsBlock(folder.Report, choice.ConvertAllBlocks);
        }));
    if (choice.ConvertAllBlocks && !anyBlock) {
        report.NothingToConvert = "no block folder (a folder holding a .tsq and a .tev file) was "
                                  "found in " +
                                  report.TankFolder;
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
            stopped = ConvertPlannedBlock(block, choice, ordinal, count, started, frontEnd);
        }
        if (folder.IsBlock && started == startedBefore) {
            frontEnd.BlockLeftOut();
        }
        log.Into(nullptr);
        frontEnd.BlockSettled(block);
    }
    return report;
}
