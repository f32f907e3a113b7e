#pragma once

#include <initializer_list>
#include <memory>
#include <optional>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/progress/ProgressPacer.h"
#include "engine/transfer/SpikeMatching.h"
#include "engine/transfer/TransferResult.h"
#include "platform/BlockLock.h"
#include "platform/FileSystem.h"

class ProgressSink;
struct TankIndexRecord;

// Every change of a block's files, the same way: find the block's index, claim the block, read
// the PLX file's spikes and pair them with the index's Snip records, check them, write the new
// file under a name of this run's own with the owner and mode of the file it follows, flush it,
// and swap it into place with the file it replaces kept as a backup. Whatever happens, the
// target's name holds the whole old or the whole new file, and a failure leaves no new file
// behind. The destination (the index, a sort file) fills in the steps where they differ.

// The data file: the expected one if it exists, else the first *.tev the block folder lists
// (plain files whose names do not start with '.'). The listing's failure when the folder cannot be
// listed; an empty name when it holds no data file.
Result FindDataFile(FileSystem& files, const TransferPaths& paths, wxString& dataFile);

// Where the index is a symbolic link, makes the file it points to the one read and replaced, and
// says so in a line for the user; empty when the index is no link (or leads nowhere, which the
// open of the index then reports).
wxString FollowIndexLink(FileSystem& files, TransferPaths& paths);

// The block claimed for one change: the lock on the folder that holds the changed index.
struct BlockClaim {
    std::unique_ptr<BlockLock> Lock;
    wxString Warning; // said when the run goes on without a lock

    // No live run of the block can own what a killed one left while this is held.
    bool Held() const { return Lock && Lock->GetState() == BlockLock::State::Held; }
};

// Claims the block for the change that `result` describes. False, with `result` made the failure
// to return, when the block may not be changed now; a warning of the claim goes into its notes.
bool ClaimBlockFor(FileSystem& files, TransferResult& result, BlockClaim& claim);

// The names of the files an undo puts back, from what the user named: the block folder itself,
// or its PLX file.
TransferPaths UndoPaths(FileSystem& files, const wxString& target);

// The start of an undo: the block's index named (its link followed when asked, the line saying so
// in linkNote) and the block claimed. False, with `result` made the failure, when it cannot be.
bool ClaimBlockForUndo(FileSystem& files, TransferResult& result, bool followLink,
                       BlockClaim& claim, wxString& linkNote);

// The end of an undo: a whole copy of `earlier` under a name of this run's own (the prefix and a
// suffix), swapped into result.TargetFile with what it holds kept as result.BackupFile (when that
// is not empty). False, with `result` made the failure and the copy removed, when it fails.
bool PutEarlierBack(FileSystem& files, TransferResult& result, const wxString& earlier,
                    const wxString& newFilePrefix);

// One change of a block's files, step by step. Each step returns false when the change has
// failed, with the result made that failure; Fail builds every one of them.
class BlockChange {
public:
    virtual ~BlockChange() = default;
    BlockChange(const BlockChange&) = delete;
    BlockChange& operator=(const BlockChange&) = delete;

    TransferResult Run();

protected:
    BlockChange(const wxString& plxPath, UnitsInto into, ProgressSink& progress,
                const TransferOptions& options);

    // Refuses what the destination can never take, before anything is touched.
    virtual bool Prepare() { return true; }
    // Whether the file changed is the one an index that is a link leads to.
    virtual bool FollowsIndexLink() const = 0;
    // Before the spikes are read, with the index open.
    virtual bool BeforePass() { return true; }
    // Every whole index record in order, each paired Snip record with its spike (null for the
    // others); fine is false from the moment the change is known to fail.
    virtual void Take(TankIndexRecord& record, const SpikeSort* spike, bool fine) = 0;
    // After the counts agreed: the new file made and written whole, the target and backup named.
    virtual bool AfterPass() = 0;

    // The failure at the stage. From the moment a new file exists, it is taken away again.
    bool Fail(TransferStage stage, const Result& cause = {});

    // The new file beside result.TargetFile: what killed runs left there under the kinds of
    // name first, then a file under the prefix and a suffix of its own, made exclusively (never
    // another run's file, never through a link), given ownerOf's owner and mode. In a dry run
    // nothing is made and the prefix stands for its name.
    bool CreateNewFile(const wxString& prefix, std::initializer_list<const char*> leftovers,
                       const File& ownerOf);

    TransferPaths& Paths() { return m_result.Paths; }
    FileSystem& Files() { return m_files; }
    bool DryRun() const { return m_dryRun; }
    TransferResult& Outcome() { return m_result; }
    File& IndexFile() { return m_indexFile; }
    File& NewFile() { return m_newFile; }

private:
    bool FindIndex();
    bool OpenPlxFile();
    bool NameIndex();
    bool ClaimBlock();
    bool OpenIndex();
    bool ReadPlxHeaders();
    bool FindStart();
    bool PairRecords();
    bool CountsAgree();
    bool TimesAgree();
    bool PutInPlace();

    FileSystem& m_files;
    ProgressSink& m_progress;
    const bool m_dryRun;
    TransferResult m_result;
    wxString m_dataFile;
    wxString m_linkNote;
    BlockClaim m_claim;
    File m_plxFile;
    File m_indexFile;
    File m_newFile;
    bool m_newFileMade = false;
    PlxSpikeFile m_spikeFile;
    double m_start = 0;
};
