#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/transfer/TransferPaths.h"

class FileSystem;

// Where the units of a sorted PLX file go.
enum class UnitsInto {
    Index,    // the block's index, rewritten
    SortFile, // a sort file beside the block (<block>/sort/<name>/<store>.SortResult)
};

// Where a change of a block's files stopped short. The same stage reads the same in a transfer
// and an undo; its words name the index or the sort file as the result's Into says.
enum class TransferStage {
    None,             // it did not: the change went through
    NoTankFolder,     // the block folder cannot be listed
    NoDataFile,       // it holds no data file, so the index cannot be named
    OpenPlx,          // the PLX file cannot be opened
    OpenIndex,        // the index cannot be opened
    BlockBusy,        // another run holds the block
    LockFailed,       // the block cannot be locked
    BackupTaken,      // the first backup's name is taken (the problem's words say by what)
    SortRefused,      // the units cannot be said in a sort file (the problem's words say why)
    ReadPlx,          // reading the PLX file failed part way
    NotPlx,           // the PLX file ends inside its headers
    ReadIndex,        // reading the index failed part way
    CountMismatch,    // spikes and Snip records differ in number
    NoTickRate,       // the PLX file's header gives no rate its ticks could be timed by
    TimesDiffer,      // spikes and their Snip records differ in time by more than a tick
    NoSpikes,         // the PLX file has no spikes: nothing to write back, nothing changed
    CreateNewFile,    // no new file (or, for a sort file, its folders) can be made
    OpenTarget,       // the sort file to be replaced cannot be opened for its owner and mode
    WriteNewFile,     // the new file could not be written, flushed or closed whole
    KeepBackup,       // the file in place could not be kept as BackupFile
    Swap,             // the new file could not take the target's name
    NothingToRestore, // an undo found no earlier file to put back (the problem's words say why)
    CopyEarlier,      // the earlier file could not be copied beside it for an undo
};

// What became of one change of a block's files: a transfer of units, or an undo.
struct TransferResult {
    bool Completed = false; // the new file is in place (in a dry run: would be put in place)
    UnitsInto Into = UnitsInto::Index;

    // Where it failed, and the cause: the step, the path and the system's error (0 where no
    // system call failed), with the cause's own words where it has some. The words for the user
    // come from both (TransferMessage, TransferReason).
    TransferStage Stage = TransferStage::None;
    Result Problem;

    // Said to the user after a change that went through: the file a link led to, an owner that
    // could not be kept.
    std::vector<wxString> Notes;

    TransferPaths Paths;
    // The sort's folder (<block>/sort/<name>) for a change of a sort file; empty for the index.
    wxString SortFolder;
    // The file changed: the index (or the file its link leads to), or the sort file; empty until
    // it is known (a sort file's name waits for the spikes' store).
    wxString TargetFile;
    // The complete new file under a name of this run's own, until it takes the target's name.
    wxString NewFile;
    // Where the file the target held is (or would be) kept; empty when there was none to keep.
    wxString BackupFile;

    uint64_t SpikeCount = 0;         // spike data blocks in the PLX file
    uint64_t IndexRecordCount = 0;   // whole records in the index
    uint64_t SnipCount = 0;          // Snip records among them that the spikes pair with
    uint64_t ChangedSnipCount = 0;   // Snip records given another channel or unit
    uint64_t IndexFragmentBytes = 0; // a cut-short last record, left out of a new index
    uint64_t MovedSpikeCount = 0;    // spikes the sorter put on another channel than their record
    uint64_t LargeUnitCount = 0;     // spikes of a unit above what a sort file holds (127)

    // The store the PLX file says its spikes come from, and how many channels it holds of it;
    // empty (and 0) for a file that does not say, whose spikes pair with every Snip record.
    wxString SpikeStore;
    uint64_t SpikeChannelCount = 0;
    int32_t TimestampRate = 0; // of the PLX file's ticks
    // The pairs whose times differ by more than a tick: how many, and the first.
    uint64_t TimeMismatchCount = 0;
    uint64_t FirstMismatchSpike = 0; // counted from 1
    uint16_t FirstMismatchChannel = 0;
    double FirstMismatchPlxSeconds = 0;   // since the block's start, by the spike's ticks
    double FirstMismatchBlockSeconds = 0; // by its Snip record's time
};

struct TransferOptions {
    // Reads both files and counts, but creates, changes and removes nothing.
    bool DryRun = false;
    // Every file and folder call of the transfer goes through it; the system's when null.
    FileSystem* Files = nullptr;
};

// The result made the failure at the stage, its cause kept as the problem. A stage no system
// call caused is given the step and path it is about.
TransferResult FailedTransfer(TransferResult result, TransferStage stage, const Result& cause = {});

// The Snip records the spikes pair with, as the user reads them in a count: "Snip records", or
// "Snip records of store eNe1 on the PLX file's 4 channels".
wxString PairedSnipRecords(const TransferResult& result);

// The message for the user of a change that failed (TransferWords.cpp); empty when it did not.
wxString TransferMessage(const TransferResult& result);

// The same in a few words on one line, for a summary of many files.
wxString TransferReason(const TransferResult& result);

// The system's reason after a file operation failed, as it ends a message: ": <reason>".
wxString Because(int systemError);
