#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "engine/transfer/TransferResult.h"
#include "platform/FileSystem.h"

class ProgressSink;

// Brindle's batch, the same for the desktop program and brindle-cli: one transfer of sort codes
// into the block's index or a sort file beside it (or one undo) for each PLX file in the order
// given, stopping at the first failure unless told to go on, and one report of it all. The
// front-ends differ only in how they show progress and the report.

enum class TransferFate {
    Done,
    NothingToWrite, // the PLX file has no spikes: the block was left alone, and nothing failed
    Failed,
    NotTriedAfterFailure,
    NotTriedAfterInterruption,
};

struct TransferItem {
    wxString File; // as given
    TransferFate Fate = TransferFate::NotTriedAfterFailure;
    wxString Reason;       // in a few words on one line; empty when done
    TransferResult Result; // of the transfer, when it was tried
};

struct TransferBatchOptions {
    bool DryRun = false;    // read and compare, change nothing
    bool KeepGoing = false; // go on after a file that failed
    bool Restore = false;   // undo instead: the index as recorded, or the earlier sort file, back
    UnitsInto Into = UnitsInto::Index; // a sort file: of SortName; the index stays as it is
    wxString SortName; // the sort file's name (its folder under <block>/sort), for SortFile
};

struct TransferBatchReport {
    std::vector<TransferItem> Items;
    int Interruption = 0; // the stop signal that ended the batch early, 0 when none did

    size_t Count(TransferFate fate) const;
};

// What the batch asks of the front-end while it runs.
class TransferFrontEnd {
public:
    virtual ~TransferFrontEnd() = default;

    // Where a transfer's progress goes.
    virtual ProgressSink& Progress() = 0;
    // The ordinal-th of count files is tried next.
    virtual void FileStarting(int /*ordinal*/, int /*count*/, const wxString& /*file*/) {}
    // A file is settled, as it happens; the whole report comes at the end all the same.
    virtual void FileSettled(const TransferItem&) {}
    // A stop signal that waits for the file at hand to end; 0 when none does. The files after it
    // are not tried.
    virtual int Interruption() const { return 0; }
};

// Every file and folder call of the transfers goes through `fileSystem`.
TransferBatchReport RunTransferBatch(const std::vector<wxString>& files,
                                     const TransferBatchOptions& options,
                                     TransferFrontEnd& frontEnd,
                                     FileSystem& fileSystem = SystemFileSystem());
