#include "engine/transfer/BlockChange.h"

#include <algorithm>
#include <vector>

#include <wx/filename.h>

#include "engine/progress/ProgressSink.h"
#include "engine/transfer/FileSwap.h"
#include "engine/transfer/TransferPaths.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/StoreCode.h"
#include "platform/FileSystem.h"

Result FindDataFile(FileSystem& files, const TransferPaths& paths, wxString& dataFile) {
    dataFile.clear();
    if (const ResultOr<FileKind> kind = files.KindFollowingLinks(paths.ExpectedDataFile);
        kind && kind.Value() == FileKind::RegularFile) {
        dataFile = paths.ExpectedDataFile;
        return Result();
    }
    // A data file Windows hides by its attribute is read like any other; a name starting with
    // '.' is hidden everywhere.
    std::vector<wxString> names;
    const Result listed = files.ListFiles(paths.BlockFolder, "*.tev", true, names);
    const auto visible = std::find_if(names.begin(), names.end(),
                                      [](const wxString& name) { return !IsDotName(name); });
    if (listed && visible != names.end()) {
        dataFile = paths.BlockFolder + wxFileName::GetPathSeparator() + *visible;
    }
    return listed;
}

wxString FollowIndexLink(FileSystem& files, TransferPaths& paths) {
    if (const ResultOr<FileKind> kind = files.KindOf(paths.IndexFile);
        !kind || kind.Value() != FileKind::SymbolicLink) {
        return wxString();
    }
    const ResultOr<wxString> resolved = files.ResolveLinks(paths.IndexFile);
    if (!resolved) {
        return wxString();
    }
    const wxString& target = resolved.Value();
    SetChangedIndex(paths, target);
    return paths.IndexFile + " is a symbolic link: the file changed is " + target +
           ", the file it points to, and its backups lie beside it";
}

bool ClaimBlockFor(FileSystem& files, TransferResult& result, BlockClaim& claim) {
    const wxString folder = FolderOf(result.Paths.ChangedIndex);
    claim.Lock = files.LockBlock(folder);
    switch (claim.Lock->GetState()) {
    case BlockLock::State::Held:
        return true;
    case BlockLock::State::Unsupported:
        claim.Warning = "The file system of " + folder +
                        " keeps no locks, so another run could have changed the block at the "
                        "same time (" +
                        SystemReason(claim.Lock->Error()) + ")";
        result.Notes.push_back(claim.Warning);
        return true;
    case BlockLock::State::Busy:
        result = FailedTransfer(result, TransferStage::BlockBusy);
        return false;
    case BlockLock::State::Failed:
        break;
    }
    result = FailedTransfer(result, TransferStage::LockFailed,
                            Result::Failure(Step::Lock, folder, wxString(), claim.Lock->Error()));
    return false;
}

TransferPaths UndoPaths(FileSystem& files, const wxString& target) {
    const ResultOr<FileKind> kind = files.KindFollowingLinks(target);
    return kind && kind.Value() == FileKind::Folder ? DeriveBlockPaths(target)
                                                    : DeriveTransferPaths(target);
}

bool ClaimBlockForUndo(FileSystem& files, TransferResult& result, bool followLink,
                       BlockClaim& claim, wxString& linkNote) {
    wxString dataFile;
    if (Result listed = FindDataFile(files, result.Paths, dataFile); !listed) {
        result = FailedTransfer(result, TransferStage::NoTankFolder, listed);
        return false;
    }
    if (dataFile.empty()) {
        result = FailedTransfer(result, TransferStage::NoDataFile);
        return false;
    }
    SetDataFile(result.Paths, dataFile);
    if (followLink) {
        linkNote = FollowIndexLink(files, result.Paths);
    }
    return ClaimBlockFor(files, result, claim);
}

bool PutEarlierBack(FileSystem& files, TransferResult& result, const wxString& earlier,
                    const wxString& newFilePrefix) {
    // A whole copy first, under a name of this run's own; the earlier file stays as it is until
    // the swap keeps the target in its place.
    const ResultOr<wxString> copy =
        MakeUnique(newFilePrefix, [&](const wxString& name) { return files.Copy(earlier, name); });
    if (!copy) {
        result = FailedTransfer(result, TransferStage::CopyEarlier, copy.Failure());
        return false;
    }
    result.NewFile = copy.Value();
    const SwapOutcome swap =
        SwapIntoPlace(files, result.NewFile, result.TargetFile, result.BackupFile);
    if (swap.Stage != TransferStage::None) {
        // Where the earlier file's own name now keeps the target, the copy is all that is left of
        // it: it goes back under that name, or stays where it is when it cannot.
        if (swap.BackupKept && result.BackupFile == earlier) {
            files.Rename(result.NewFile, earlier);
        } else {
            files.Remove(result.NewFile);
        }
        result = FailedTransfer(result, swap.Stage, swap.Cause);
        return false;
    }
    return true;
}

BlockChange::BlockChange(const wxString& plxPath, UnitsInto into, ProgressSink& progress,
                         const TransferOptions& options)
    : m_files(options.Files ? *options.Files : SystemFileSystem()), m_progress(progress),
      m_dryRun(options.DryRun) {
    m_result.Into = into;
    m_result.Paths = DeriveTransferPaths(plxPath);
}

TransferResult BlockChange::Run() {
    const bool done = Prepare() && FindIndex() && OpenPlxFile() && NameIndex() && ClaimBlock() &&
                      OpenIndex() && ReadPlxHeaders() && FindStart() && BeforePass() &&
                      PairRecords() && CountsAgree() && TimesAgree() && AfterPass() && PutInPlace();
    if (done) {
        m_result.Completed = true;
        if (!m_linkNote.empty()) {
            m_result.Notes.insert(m_result.Notes.begin(), m_linkNote);
        }
    }
    return m_result;
}

bool BlockChange::Fail(TransferStage stage, const Result& cause) {
    m_newFile.Close();
    if (m_newFileMade) {
        m_files.Remove(m_result.NewFile);
        m_newFileMade = false;
    }
    m_result = FailedTransfer(m_result, stage, cause);
    return false;
}

bool BlockChange::FindIndex() {
    if (Result listed = FindDataFile(m_files, Paths(), m_dataFile); !listed) {
        return Fail(TransferStage::NoTankFolder, listed);
    }
    return true;
}

bool BlockChange::OpenPlxFile() {
    if (Result opened = m_files.OpenForReading(m_plxFile, Paths().PlxFile); !opened) {
        return Fail(TransferStage::OpenPlx, opened);
    }
    return true;
}

bool BlockChange::NameIndex() {
    if (m_dataFile.empty()) {
        // No data file, so no index of the block's own name: name the one looked for.
        return Fail(TransferStage::NoDataFile);
    }
    SetDataFile(Paths(), m_dataFile);
    if (FollowsIndexLink()) {
        m_linkNote = FollowIndexLink(m_files, Paths());
    }
    return true;
}

// One change of a block at a time: held until the change ends. A dry run changes nothing and
// needs none.
bool BlockChange::ClaimBlock() {
    return m_dryRun || ClaimBlockFor(m_files, m_result, m_claim);
}

bool BlockChange::OpenIndex() {
    if (Result opened = m_files.OpenForReading(m_indexFile, Paths().ChangedIndex); !opened) {
        return Fail(TransferStage::OpenIndex, opened);
    }
    return true;
}

bool BlockChange::CreateNewFile(const wxString& prefix,
                                std::initializer_list<const char*> leftovers, const File& ownerOf) {
    if (m_dryRun) {
        m_result.NewFile = prefix;
        return true;
    }
    if (m_claim.Held()) {
        RemoveLeftoversBeside(m_files, m_result.TargetFile, leftovers);
    }
    const ResultOr<wxString> made = MakeUnique(
        prefix, [&](const wxString& name) { return m_files.CreateFresh(m_newFile, name); });
    if (!made) {
        return Fail(TransferStage::CreateNewFile, made.Failure());
    }
    m_result.NewFile = made.Value();
    m_newFileMade = true;
    wxString ownerWarning;
    m_files.CopyOwnerAndMode(ownerOf, m_newFile, ownerWarning);
    if (ownerWarning.empty()) {
        return true;
    }
    if (m_result.Into == UnitsInto::Index) {
        m_result.Notes.push_back(
            "The new index " + m_result.TargetFile +
            " could not keep the owner and access rights of the old one: " + ownerWarning);
    } else {
        m_result.Notes.push_back("The sort file " + m_result.TargetFile +
                                 " could not take the owner and access rights of " +
                                 ownerOf.Path() + ": " + ownerWarning);
    }
    return true;
}

// What the PLX file says of its spikes: their store and channels, the rate of their ticks, and
// whether it has any. A file without spikes has nothing to write back: the block is left alone,
// before anything is made.
bool BlockChange::ReadPlxHeaders() {
    Result failure;
    if (!ReadPlxSpikeFile(m_plxFile, m_spikeFile, failure)) {
        return Fail(TransferStage::ReadPlx, failure);
    }
    const SnipSelection& selection = m_spikeFile.Selection;
    if (!selection.EveryStore()) {
        m_result.SpikeStore = StoreCodeToText(selection.Store());
        m_result.SpikeChannelCount = selection.ChannelCount();
    }
    m_result.TimestampRate = m_spikeFile.TimestampRate;
    if (!m_spikeFile.HeadersWhole) {
        return Fail(TransferStage::NotPlx);
    }
    if (!m_spikeFile.HasSpikes) {
        return Fail(TransferStage::NoSpikes);
    }
    if (m_spikeFile.TimestampRate <= 0) {
        return Fail(TransferStage::NoTickRate);
    }
    return true;
}

bool BlockChange::FindStart() {
    Result failure;
    if (!FindBlockStart(m_indexFile, m_spikeFile, m_start, failure)) {
        return Fail(TransferStage::ReadIndex, failure);
    }
    return true;
}

// The pass: both files side by side, every whole index record in order to the destination, each
// paired Snip record with its spike. Progress is the bytes of both files read, out of both
// lengths. The index stays open: a new sort file takes its owner and mode.
bool BlockChange::PairRecords() {
    const ResultOr<uint64_t> plxBytes = m_plxFile.Length();
    if (!plxBytes) {
        return Fail(TransferStage::ReadPlx, plxBytes.Failure());
    }
    const ResultOr<uint64_t> indexBytes = m_indexFile.Length();
    if (!indexBytes) {
        return Fail(TransferStage::ReadIndex, indexBytes.Failure());
    }
    m_progress.ByteTotal = plxBytes.Value() + indexBytes.Value();
    ProgressPacer pacer(m_progress);
    const IndexPass pass = PairSnipRecords(m_indexFile, m_plxFile, m_spikeFile, m_start, pacer,
                                           [&](TankIndexRecord& record, const SpikeSort* spike,
                                               bool fine) { Take(record, spike, fine); });
    m_plxFile.Close();
    m_result.SpikeCount = pass.Spikes;
    m_result.IndexRecordCount = pass.Records;
    m_result.SnipCount = pass.Snips;
    m_result.IndexFragmentBytes = pass.FragmentBytes;
    const TimeMismatches& times = pass.Times;
    m_result.TimeMismatchCount = times.Count;
    m_result.FirstMismatchSpike = times.FirstSpike;
    m_result.FirstMismatchChannel = times.FirstChannel;
    m_result.FirstMismatchPlxSeconds = times.FirstPlxSeconds;
    m_result.FirstMismatchBlockSeconds = times.FirstBlockSeconds;
    if (pass.PlxReadFailed) {
        return Fail(TransferStage::ReadPlx, pass.PlxFailure);
    }
    if (pass.ReadFailed) {
        return Fail(TransferStage::ReadIndex, pass.Failure);
    }
    return true;
}

bool BlockChange::CountsAgree() {
    if (m_result.SnipCount != m_result.SpikeCount) {
        return Fail(TransferStage::CountMismatch);
    }
    return true;
}

bool BlockChange::TimesAgree() {
    if (m_result.TimeMismatchCount > 0) {
        return Fail(TransferStage::TimesDiffer);
    }
    return true;
}

// The new file, whole and on the disk, takes the target's name; what it held is kept first.
bool BlockChange::PutInPlace() {
    m_indexFile.Close(); // the index may be the target, which Windows renames over only closed
    if (m_dryRun) {
        return true;
    }
    if (Result flushed = m_newFile.FlushAndClose(); !flushed) {
        return Fail(TransferStage::WriteNewFile, flushed);
    }
    const SwapOutcome swap =
        SwapIntoPlace(m_files, m_result.NewFile, m_result.TargetFile, m_result.BackupFile);
    if (swap.Stage != TransferStage::None) {
        return Fail(swap.Stage, swap.Cause);
    }
    m_newFileMade = false;
    return true;
}
