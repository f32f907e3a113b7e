#include "engine/batch/TransferBatch.h"

#include <algorithm>

#include "engine/transfer/IndexRestore.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "engine/transfer/SortFileTransfer.h"

size_t TransferBatchReport::Count(TransferFate fate) const {
    return static_cast<size_t>(std::count_if(
        Items.begin(), Items.end(), [&](const TransferItem& item) { return item.Fate == fate; }));
}

namespace {

TransferResult RunOne(const wxString& file, const TransferBatchOptions& options,
                      ProgressSink& progress, FileSystem& fileSystem) {
    const bool intoSortFile = options.Into == UnitsInto::SortFile;
    if (options.Restore) {
        return intoSortFile ? RestoreSortFile(file, options.SortName, &fileSystem)
                            : RestoreOriginalIndex(file, &fileSystem);
    }
    TransferOptions transferOptions;
    transferOptions.DryRun = options.DryRun;
    transferOptions.Files = &fileSystem;
    return intoSortFile ? WriteSortFile(file, options.SortName, progress, transferOptions)
                        : TransferSortCodes(file, progress, transferOptions);
}

TransferFate FateOf(const TransferResult& result) {
    if (result.Completed) {
        return TransferFate::Done;
    }
    return result.Stage == TransferStage::NoSpikes ? TransferFate::NothingToWrite
                                                   : TransferFate::Failed;
}

} // namespace

TransferBatchReport RunTransferBatch(const std::vector<wxString>& files,
                                     const TransferBatchOptions& options,
                                     TransferFrontEnd& frontEnd, FileSystem& fileSystem) {
    TransferBatchReport report;
    const int count = static_cast<int>(files.size());
    bool failed = false;
    for (int n = 1; n <= count; ++n) {
        TransferItem item;
        item.File = files[static_cast<size_t>(n - 1)];
        if (report.Interruption != 0) {
            item.Fate = TransferFate::NotTriedAfterInterruption;
            item.Reason = "not tried after an interruption";
        } else if (failed && !options.KeepGoing) {
            item.Fate = TransferFate::NotTriedAfterFailure;
            item.Reason = "not tried after a failure";
        } else {
            frontEnd.FileStarting(n, count, item.File);
            item.Result = RunOne(item.File, options, frontEnd.Progress(), fileSystem);
            item.Fate = FateOf(item.Result);
            item.Reason = item.Result.Completed ? wxString() : TransferReason(item.Result);
            failed = failed || item.Fate == TransferFate::Failed;
            report.Interruption = frontEnd.Interruption();
        }
        report.Items.push_back(item);
        frontEnd.FileSettled(report.Items.back());
    }
    return report;
}
