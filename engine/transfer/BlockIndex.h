#pragma once

#include <memory>

#include <wx/string.h>

#include "engine/transfer/SortCodeTransfer.h"
#include "platform/BlockLock.h"

class IndexFileSystem;
struct TransferPaths;

// Finding a block's index, and claiming the block, the same way for every change of it.

// The data file: the expected one if it exists, else the first *.tev the block folder lists
// (plain, visible files only). False when the folder cannot be listed; an empty name when it
// holds no data file.
bool FindDataFile(const TransferPaths& paths, wxString& dataFile);

// Where the index is a symbolic link, makes the file it points to the one read and replaced, and
// says so in a line for the user; empty when the index is no link (or leads nowhere, which the
// open of the index then reports).
wxString FollowIndexLink(IndexFileSystem& files, TransferPaths& paths);

// The block claimed for one change: the lock on the folder that holds the changed index.
struct BlockClaim {
    std::unique_ptr<BlockLock> Lock;
    wxString Error;   // why the block may not be changed now; empty when it may
    wxString Warning; // said when the run goes on without a lock
    bool Busy = false;
    int SystemError = 0;
};
BlockClaim ClaimBlock(const TransferPaths& paths);

// The result of a change that failed: its kind, the message for the user, the short reason for a
// summary line and the system's error where one caused it.
TransferResult FailedTransfer(TransferResult result, TransferFailure failure,
                              const wxString& message, const wxString& reason, int systemError = 0);

// The failures of a change whose block folder cannot be listed, or holds no data file (.tev), so
// that the index of the block's own name cannot be told: the one looked for is named.
TransferResult NoTankFolder(const TransferResult& result);
TransferResult NoDataFile(const TransferResult& result);

// The system's reason after a file operation failed, as it ends a message: ": <reason>".
wxString Because(int systemError);

// Claims the block for the change that `result` describes. False, with `result` made the failure
// to return, when the block may not be changed now; a warning of the claim goes into its notes.
bool ClaimBlockFor(TransferResult& result, BlockClaim& claim);
