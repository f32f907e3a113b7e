#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/transfer/TransferPaths.h"

class FileSystem;
class ProgressSink;

// Why a transfer did not put a new index in place.
enum class TransferFailure {
    None,
    TankFolder,         // the expected data file is missing and the block folder cannot be listed
    PlxFile,            // the PLX file cannot be opened for reading
    IndexFile,          // the index cannot be opened for reading (or the block has no data file)
    BlockBusy,          // another run is changing the block right now
    LockFailed,         // the block could not be locked against other runs
    BackupTaken,        // the first backup's name is taken by something that is not a file
    NewIndex,           // the new index cannot be created
    SpikeCountMismatch, // the PLX file's spikes and the index's Snip records differ in number
    ReadFailed,         // reading the PLX file or the index failed part way
    WriteFailed,        // the new index could not be written, flushed or closed whole
    BackupFailed,       // the current index could not be kept under its backup name
    SwapFailed,         // the new index could not be renamed over the index
    NothingToRestore,   // an undo found no index as recorded (.orig) to put back
    SortFileRefused,    // the units cannot be said in a sort file (Reason says why)
};

struct TransferResult {
    bool Completed = false; // the new index is in place (in a dry run: would be put in place)
    TransferFailure Failure = TransferFailure::None;
    wxString Message;    // one message for the user when it failed
    wxString Reason;     // the same in a few words on one line, for a summary of many files
    int SystemError = 0; // errno of the failed system call, where one failed
    // What failed: the step, the path and the system's error, in the words of Message.
    Result Problem;
    // Said to the user after a transfer that went through: the file a link led to, an owner
    // that could not be kept.
    std::vector<wxString> Notes;

    TransferPaths Paths;
    uint64_t SpikeCount = 0;         // spike data blocks in the PLX file
    uint64_t IndexRecordCount = 0;   // whole records in the index
    uint64_t SnipCount = 0;          // Snip records among them
    uint64_t ChangedSnipCount = 0;   // Snip records whose channel or sort code changes
    uint64_t IndexFragmentBytes = 0; // a cut-short last record, left out of the new index
    wxString BackupPath;             // where the current index is (or would be) kept
    wxString NewIndexPath;           // the new index this run wrote (or would write)

    // Set when the units go into a sort file beside the block instead of the index: its folder
    // (<block>/sort/<name>) and the file (empty until the spikes' store is known). BackupPath is
    // then where the sort file it replaces is (or would be) kept; NewIndexPath the new file.
    wxString SortFolder;
    wxString SortFilePath;
    uint64_t MovedSpikeCount = 0; // spikes the sorter put on another channel than their record
    uint64_t LargeUnitCount = 0;  // spikes of a unit above what a sort file holds (127)
};

struct TransferOptions {
    // Reads both files and counts, but creates, changes and removes nothing.
    bool DryRun = false;
    // Every file and folder call of the transfer goes through it; the system's when null.
    FileSystem* Files = nullptr;
};

// Writes the channel and unit of the n-th spike data block of the PLX file into the n-th Snip
// record of its block's index, as a new index that replaces the old one once the counts agree;
// the old index is kept as a backup. Progress goes to the sink: bytes done of the PLX file's
// length plus the index's.
//
// Whatever happens, the index name holds the whole old or the whole new index, and a failure
// leaves no new index of its making behind. One transfer changes a block at a time: a second
// one, from this process or another, fails at once and touches nothing. Every failure is
// reported in the result, with the system's reason where a system call failed; nothing is
// logged through the toolkit.
TransferResult TransferSortCodes(const wxString& plxPath, ProgressSink& progress,
                                 const TransferOptions& options = {});
