#pragma once

#include <memory>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "platform/BlockLock.h"

class FileSystem;
struct TransferPaths;

// Finding a block's index, claiming the block, and telling why a change of it failed, the same
// way for every change of it.

// The data file: the expected one if it exists, else the first *.tev the block folder lists
// (plain files whose names do not start with '.'). The listing's failure when the folder cannot be
// listed; an empty name when it holds no data file.
Result FindDataFile(FileSystem& files, const TransferPaths& paths, wxString& dataFile);

// Where the index is a symbolic link, makes the file it points to the one read and replaced, and
// says so in a line for the user; empty when the index is no link (or leads nowhere, which the
// open of the index then reports).
wxString FollowIndexLink(FileSystem& files, TransferPaths& paths);

// Every way a change of a block stops short, each told to the user in words of its own.
enum class TransferStage {
    NoTankFolder,     // the block folder cannot be listed
    NoDataFile,       // it holds no data file, so the index cannot be named
    OpenPlx,          // the PLX file
    OpenIndex,        // the index
    BlockBusy,        // another run holds the block
    LockFailed,       // the block cannot be locked
    BackupTaken,      // the first backup's name is taken (the cause's words say by what)
    CreateNewIndex,   // no new index can be made beside the index
    ReadPlx,          // reading the PLX file failed part way
    ReadIndex,        // reading the index failed part way
    WriteNewIndex,    // the new index could not be written, flushed or closed whole
    CountMismatch,    // spikes and Snip records differ in number
    KeepBackup,       // the index could not be kept under the result's BackupPath
    Swap,             // the new index could not take the index's name
    NothingToRestore, // no index as recorded (the cause's words say why)
    CopyOriginal,     // the index as recorded could not be copied beside it
    // The same for a sort file beside the block (TransferResult::SortFilePath):
    SortRefused,    // the units cannot be said in one (the cause's words say why)
    CreateSortFile, // its folders or a new sort file cannot be made
    WriteSortFile,  // the new sort file could not be written, flushed or closed whole
    KeepSortFile,   // the sort file could not be kept under the result's BackupPath
    PlaceSortFile,  // the new sort file could not take the sort file's name
    NoSortBackup,   // an undo found no earlier sort to put back (the cause's words say why)
};

// The result of a change that failed at the stage: its kind, the message for the user, the short
// reason for a summary line, and the cause (step, path, system error) as its Problem. Built here
// alone, so the same failure reads the same in a transfer and an undo.
TransferResult FailedTransfer(TransferResult result, TransferStage stage, const Result& cause = {});

// The block claimed for one change: the lock on the folder that holds the changed index.
struct BlockClaim {
    std::unique_ptr<BlockLock> Lock;
    wxString Warning; // said when the run goes on without a lock
};

// Claims the block for the change that `result` describes. False, with `result` made the failure
// to return, when the block may not be changed now; a warning of the claim goes into its notes.
bool ClaimBlockFor(FileSystem& files, TransferResult& result, BlockClaim& claim);

// The system's reason after a file operation failed, as it ends a message: ": <reason>".
wxString Because(int systemError);
