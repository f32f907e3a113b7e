#include "engine/batch/TransferBatch.h"

#include <algorithm>

#include "engine/transfer/IndexRestore.h"

size_t TransferBatchReport::Count(TransferFate fate) const {
    return static_cast<size_t>(std::count_if(
        Items.begin(), Items.end(), [&](const TransferItem& item) { return item.Fate == fate; }));
}

TransferBatchReport RunTransferBatch(const std::vector<wxString>& files,
                                     const TransferBatchOptions& options,
                                     TransferFrontEnd& frontEnd) {
    TransferBatchReport report;
    TransferOptions transferOptions;
    transferOptions.DryRun = options.DryRun;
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
            item.Result = options.Restore
                              ? RestoreOriginalIndex(item.File)
                              : TransferSortCodes(item.File, frontEnd.Progress(), transferOptions);
            item.Fate = item.Result.Completed ? TransferFate::Done : TransferFate::Failed;
            item.Reason = item.Result.Completed ? wxString() : item.Result.Reason;
            failed = failed || !item.Result.Completed;
            report.Interruption = frontEnd.Interruption();
        }
        report.Items.push_back(item);
        frontEnd.FileSettled(report.Items.back());
    }
    return report;
}
