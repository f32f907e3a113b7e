#include "SortCodeTransfer.h"

#include <deque>
#include <optional>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "copier/IndexFileSystem.h"
#include "copier/IndexReplacement.h"
#include "plx/PlxBlockWalker.h"
#include "progress/ProgressPacer.h"
#include "progress/ProgressSink.h"
#include "tank/BufferedFileWriter.h"
#include "tank/DiskFile.h"
#include "tank/IndexReader.h"
#include "tank/TankIndexRecord.h"

namespace {

// What the transfer keeps of a spike: 4 bytes, in a container that grows without copying.
struct SpikeSort {
    uint16_t Channel;
    uint16_t Unit;
};
using SpikeList = std::deque<SpikeSort>;

TransferResult Failed(TransferResult result, TransferFailure failure, const wxString& message) {
    result.Completed = false;
    result.Failure = failure;
    result.Message = message;
    return result;
}

// The data file: the expected one if it exists, else the first *.tev the block folder lists
// (plain, visible files only). False when the folder cannot be listed; an empty name when it
// holds no data file.
bool FindDataFile(const TransferPaths& paths, wxString& dataFile) {
    dataFile.clear();
    if (wxFileName::FileExists(paths.ExpectedDataFile)) {
        dataFile = paths.ExpectedDataFile;
        return true;
    }
    if (!wxDir::Exists(paths.BlockFolder)) {
        return false;
    }
    wxDir folder(paths.BlockFolder);
    if (!folder.IsOpened()) {
        return false;
    }
    wxString name;
    if (folder.GetFirst(&name, "*.tev", wxDIR_FILES)) {
        dataFile = paths.BlockFolder + wxFileName::GetPathSeparator() + name;
    }
    return true;
}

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
    IndexFileSystem& files = options.Files ? *options.Files : SystemFileSystem();
    TransferResult result;
    result.Paths = DeriveTransferPaths(plxPath);
    TransferPaths& paths = result.Paths;

    wxString dataFile;
    if (!FindDataFile(paths, dataFile)) {
        return Failed(result, TransferFailure::TankFolder,
                      "Could not open TTank. Please chech if " + paths.BlockFolder +
                          " is a valid TTank folder.");
    }

    wxFile plxFile;
    if (!OpenDiskFileForReading(plxFile, paths.PlxFile)) {
        return Failed(result, TransferFailure::PlxFile, "Could not open " + paths.PlxFile);
    }
    if (dataFile.empty()) {
        // No data file, so no index of the block's own name: name the one that was looked for.
        return Failed(result, TransferFailure::IndexFile,
                      "Could not open " + ExpectedIndexFile(paths));
    }
    SetDataFile(paths, dataFile);
    wxFile indexFile;
    if (!OpenDiskFileForReading(indexFile, paths.IndexFile)) {
        return Failed(result, TransferFailure::IndexFile, "Could not open " + paths.IndexFile);
    }

    // A leftover new index, or a link someone put in its place, is removed, never written through.
    wxFile newIndex;
    if (!options.DryRun &&
        (!files.Remove(paths.NewIndex) || !files.CreateFresh(newIndex, paths.NewIndex))) {
        return Failed(result, TransferFailure::NewIndex, "Could not open " + paths.NewIndex);
    }
    // A file system without access rights keeps its own; that is no reason to stop.
    if (!options.DryRun) {
        files.CopyPermissions(paths.IndexFile, paths.NewIndex);
    }
    // From here on a failure takes the new index away again.
    auto failAndRemove = [&](TransferFailure failure, const wxString& message) {
        if (newIndex.IsOpened()) {
            newIndex.Close();
        }
        if (!options.DryRun) {
            files.Remove(paths.NewIndex);
        }
        return Failed(result, failure, message);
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
    plxFile.Close();
    if (plxReadFailed) {
        return failAndRemove(TransferFailure::ReadFailed, "Could not read " + paths.PlxFile);
    }

    const IndexPass pass = RewriteIndex(indexFile, options.DryRun ? nullptr : &newIndex, plxBytes,
                                        spikes, pacer, result);
    indexFile.Close();
    if (pass.ReadFailed) {
        return failAndRemove(TransferFailure::ReadFailed, "Could not read " + paths.IndexFile);
    }
    if (pass.WriteFailed) {
        return failAndRemove(TransferFailure::WriteFailed, "Could not write " + paths.NewIndex);
    }
    if (result.SnipCount != result.SpikeCount) {
        return failAndRemove(
            TransferFailure::SpikeCountMismatch,
            paths.PlxFile + " does not seem to contain the same spike data as\n" + paths.IndexFile +
                "\nPlease check if the PLX file was exported by Vorlend correctly.");
    }

    if (options.DryRun) {
        result.BackupPath = ChooseBackupPath(files, paths);
        result.Completed = true;
        return result;
    }
    if (!files.FlushAndClose(newIndex)) {
        return failAndRemove(TransferFailure::WriteFailed, "Could not write " + paths.NewIndex);
    }
    const IndexReplacement replacement = ReplaceIndex(files, paths);
    result.BackupPath = replacement.BackupPath;
    switch (replacement.Result) {
    case IndexReplacement::BackupFailed:
        return failAndRemove(TransferFailure::BackupFailed,
                             "Could not keep " + paths.IndexFile + " as " + replacement.BackupPath);
    case IndexReplacement::RenameFailed:
        return failAndRemove(TransferFailure::SwapFailed,
                             "Could not replace " + paths.IndexFile + " with " + paths.NewIndex);
    case IndexReplacement::Replaced:
        break;
    }
    result.Completed = true;
    return result;
}
