#include "engine/transfer/SortCodeTransfer.h"

#include <cerrno>
#include <deque>
#include <optional>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "engine/progress/ProgressPacer.h"
#include "engine/progress/ProgressSink.h"
#include "engine/transfer/BlockIndex.h"
#include "engine/transfer/IndexReplacement.h"
#include "formats/plx/PlxBlockWalker.h"
#include "formats/tdt/IndexReader.h"
#include "formats/tdt/TankIndexRecord.h"
#include "platform/BufferedFileWriter.h"
#include "platform/IndexFileSystem.h"

namespace {

// What the transfer keeps of a spike: 4 bytes, in a container that grows without copying.
struct SpikeSort {
    uint16_t Channel;
    uint16_t Unit;
};
using SpikeList = std::deque<SpikeSort>;

// First pass: the channel and unit of every spike data block, in file order.
void CollectSpikes(wxFile& plxFile, ProgressPacer& progress, SpikeList& spikes, bool& readFailed) {
    PlxBlockWalker walker(plxFile);
    walker.ReadHeaders();
    PL_DataBlockHeader header;
    while (walker.Next(header)) {
        progress.Report(walker.Position());
        if (header.BlockType == PlxSpikeBlock) {
            spikes.push_back(
                {static_cast<uint16_t>(header.Channel), static_cast<uint16_t>(header.Unit)});
        }
    }
    readFailed = walker.ReadFailed();
}

struct IndexPass {
    bool ReadFailed = false;
    bool WriteFailed = false;
};

// Second pass: every whole index record in order, the n-th Snip record given the n-th spike's
// channel and unit, into the new index when there is one. Once the index holds more Snip records
// than there are spikes the transfer has failed, and the rest is only counted.
IndexPass RewriteIndex(wxFile& indexFile, wxFile* newIndex, uint64_t plxLength,
                       const SpikeList& spikes, ProgressPacer& progress, TransferResult& result) {
    IndexPass pass;
    IndexReader reader(indexFile);
    BufferedFileWriter* writer = nullptr;
    std::optional<BufferedFileWriter> output;
    if (newIndex) {
        writer = &output.emplace(*newIndex);
    }
    TankIndexRecord record;
    while (reader.Next(record)) {
        progress.Report(reader.Position() + plxLength);
        ++result.IndexRecordCount;
        if (record.Type == Snip) {
            if (result.SnipCount < spikes.size()) {
                const SpikeSort& spike = spikes[result.SnipCount];
                if (record.Channel != spike.Channel || record.SortCode != spike.Unit) {
                    ++result.ChangedSnipCount;
                }
                record.Channel = spike.Channel;
                record.SortCode = spike.Unit;
            } else {
                writer = nullptr; // more Snip records than spikes: nothing more worth writing
            }
            ++result.SnipCount;
        }
        if (writer && writer->Write(&record, sizeof record) != sizeof record) {
            writer = nullptr;
            pass.WriteFailed = true;
        }
    }
    pass.ReadFailed = reader.ReadFailed();
    if (reader.EndedOnFragment()) {
        result.IndexFragmentBytes = reader.Length() - reader.Position();
    }
    if (writer && !writer->Flush()) {
        pass.WriteFailed = true;
    }
    return pass;
}

} // namespace

TransferResult TransferSortCodes(const wxString& plxPath, ProgressSink& progress,
                                 const TransferOptions& options) {
    // Every failure is told in the result, with its reason; the toolkit's own file messages
    // would only repeat it (in a box of their own in Brindle).
    wxLogNull quiet;
    IndexFileSystem& files = options.Files ? *options.Files : SystemFileSystem();
    TransferResult result;
    result.Paths = DeriveTransferPaths(plxPath);
    TransferPaths& paths = result.Paths;

    wxString dataFile;
    if (!FindDataFile(paths, dataFile)) {
        return NoTankFolder(result);
    }

    wxFile plxFile;
    if (!files.OpenForReading(plxFile, paths.PlxFile)) {
        const int error = errno;
        return FailedTransfer(result, TransferFailure::PlxFile,
                              "Could not open " + paths.PlxFile + Because(error),
                              "cannot open it" + Because(error), error);
    }
    if (dataFile.empty()) {
        // No data file, so no index of the block's own name: name the one that was looked for.
        return NoDataFile(result);
    }
    SetDataFile(paths, dataFile);
    const wxString linkNote = FollowIndexLink(files, paths);

    // One change of a block at a time: held until this function returns. A dry run changes
    // nothing and needs none.
    BlockClaim claim;
    if (!options.DryRun && !ClaimBlockFor(result, claim)) {
        return result;
    }

    wxFile indexFile;
    if (!files.OpenForReading(indexFile, paths.ChangedIndex)) {
        const int error = errno;
        return FailedTransfer(result, TransferFailure::IndexFile,
                              "Could not open " + paths.IndexFile + Because(error),
                              "cannot open the index " + paths.IndexFile + Because(error), error);
    }
    // Refused before anything is touched: the message says nothing was changed.
    const BackupChoice backup = ChooseBackupPath(files, paths);
    result.BackupPath = backup.Path;
    if (!backup.Error.empty()) {
        return FailedTransfer(result, TransferFailure::BackupTaken,
                              "Could not keep " + paths.IndexFile + " as " + backup.Path + ": " +
                                  backup.Error + ". Nothing was changed.",
                              backup.Path + " is taken");
    }

    // Killed runs of this block are dead, since no live one can hold its lock alongside this
    // one: what they left goes.
    if (!options.DryRun && claim.Lock && claim.Lock->GetState() == BlockLock::State::Held) {
        RemoveLeftovers(files, paths);
    }

    // A name of this run's own, made exclusively: never another run's file, never through a
    // link someone put there.
    wxFile newIndex;
    if (!options.DryRun) {
        result.NewIndexPath = MakeUnique(paths.NewIndex, [&](const wxString& name) {
            return files.CreateFresh(newIndex, name);
        });
        if (result.NewIndexPath.empty()) {
            const int error = errno;
            return FailedTransfer(
                result, TransferFailure::NewIndex,
                "Could not open " + paths.NewIndex + Because(error),
                "cannot create a new index beside " + paths.ChangedIndex + Because(error), error);
        }
        wxString ownerWarning;
        files.CopyOwnerAndMode(indexFile, newIndex, ownerWarning);
        if (!ownerWarning.empty()) {
            result.Notes.push_back(
                "The new index " + paths.ChangedIndex +
                " could not keep the owner and access rights of the old one: " + ownerWarning);
        }
    } else {
        result.NewIndexPath = paths.NewIndex;
    }
    // From here on a failure takes the new index away again.
    auto failAndRemove = [&](TransferFailure failure, const wxString& message,
                             const wxString& reason, int error) {
        if (newIndex.IsOpened()) {
            newIndex.Close();
        }
        if (!options.DryRun) {
            files.Remove(result.NewIndexPath);
        }
        return FailedTransfer(result, failure, message, reason, error);
    };

    const wxFileOffset plxLength = plxFile.Length();
    const wxFileOffset indexLength = indexFile.Length();
    const uint64_t plxBytes = plxLength > 0 ? static_cast<uint64_t>(plxLength) : 0;
    progress.ByteTotal = plxBytes + (indexLength > 0 ? static_cast<uint64_t>(indexLength) : 0);

    // Reports after every record, passed on only when the percentage can have changed.
    ProgressPacer pacer(progress);
    SpikeList spikes;
    bool plxReadFailed = false;
    CollectSpikes(plxFile, pacer, spikes, plxReadFailed);
    result.SpikeCount = spikes.size();
    const int plxError = plxFile.GetLastError();
    plxFile.Close();
    if (plxReadFailed) {
        return failAndRemove(TransferFailure::ReadFailed,
                             "Could not read " + paths.PlxFile + Because(plxError),
                             "cannot read it" + Because(plxError), plxError);
    }

    const IndexPass pass = RewriteIndex(indexFile, options.DryRun ? nullptr : &newIndex, plxBytes,
                                        spikes, pacer, result);
    const int indexError = indexFile.GetLastError();
    indexFile.Close();
    if (pass.ReadFailed) {
        return failAndRemove(
            TransferFailure::ReadFailed, "Could not read " + paths.IndexFile + Because(indexError),
            "cannot read the index " + paths.IndexFile + Because(indexError), indexError);
    }
    if (pass.WriteFailed) {
        const int error = newIndex.GetLastError();
        return failAndRemove(TransferFailure::WriteFailed,
                             "Could not write " + result.NewIndexPath + Because(error),
                             "cannot write the new index" + Because(error), error);
    }
    if (result.SnipCount != result.SpikeCount) {
        return failAndRemove(
            TransferFailure::SpikeCountMismatch,
            paths.PlxFile + " does not seem to contain the same spike data as\n" + paths.IndexFile +
                "\nPlease check if the PLX file was exported by Vorlend correctly.",
            wxString::Format("%llu spikes in the PLX file, %llu Snip records in the index",
                             static_cast<unsigned long long>(result.SpikeCount),
                             static_cast<unsigned long long>(result.SnipCount)),
            0);
    }

    if (!linkNote.empty()) {
        result.Notes.insert(result.Notes.begin(), linkNote);
    }
    if (options.DryRun) {
        result.Completed = true;
        return result;
    }
    if (!files.FlushAndClose(newIndex)) {
        const int error = errno;
        return failAndRemove(TransferFailure::WriteFailed,
                             "Could not write " + result.NewIndexPath + Because(error),
                             "cannot write the new index" + Because(error), error);
    }
    const IndexReplacement replacement =
        ReplaceIndex(files, paths, result.NewIndexPath, result.BackupPath);
    switch (replacement.Result) {
    case IndexReplacement::BackupFailed:
        return failAndRemove(TransferFailure::BackupFailed,
                             "Could not keep " + paths.ChangedIndex + " as " + result.BackupPath +
                                 Because(replacement.Error),
                             "cannot keep the index as " + result.BackupPath +
                                 Because(replacement.Error),
                             replacement.Error);
    case IndexReplacement::RenameFailed:
        return failAndRemove(TransferFailure::SwapFailed,
                             "Could not replace " + paths.ChangedIndex + " with " +
                                 result.NewIndexPath + Because(replacement.Error),
                             "cannot replace the index" + Because(replacement.Error),
                             replacement.Error);
    case IndexReplacement::Replaced:
        break;
    }
    result.Completed = true;
    return result;
}
