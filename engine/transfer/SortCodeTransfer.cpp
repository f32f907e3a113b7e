#include "engine/transfer/SortCodeTransfer.h"

#include <optional>

#include <wx/log.h>

#include "engine/progress/ProgressPacer.h"
#include "engine/progress/ProgressSink.h"
#include "engine/transfer/BlockIndex.h"
#include "engine/transfer/IndexReplacement.h"
#include "engine/transfer/SpikeMatching.h"
#include "platform/BufferedFileWriter.h"
#include "platform/FileSystem.h"

namespace {

// One transfer, step by step. Each step returns false when the transfer has failed, with the
// result made that failure; Fail builds every one of them.
class Transfer {
public:
    Transfer(const wxString& plxPath, ProgressSink& progress, const TransferOptions& options)
        : m_files(options.Files ? *options.Files : SystemFileSystem()), m_progress(progress),
          m_dryRun(options.DryRun) {
        m_result.Paths = DeriveTransferPaths(plxPath);
    }

    TransferResult Run() {
        const bool done = FindIndex() && OpenPlxFile() && NameIndex() && ClaimBlock() &&
                          OpenIndex() && ChooseBackup() && CreateNewIndex() && CollectSpikes() &&
                          RewriteIndex() && CountsAgree() && PutInPlace();
        if (done) {
            m_result.Completed = true;
        }
        return m_result;
    }

private:
    TransferPaths& Paths() { return m_result.Paths; }

    // The failure at the stage. From the moment a new index exists, it is taken away again.
    bool Fail(TransferStage stage, const Result& cause = {}) {
        m_newIndex.Close();
        if (m_newIndexMade) {
            m_files.Remove(m_result.NewIndexPath);
        }
        m_result = FailedTransfer(m_result, stage, cause);
        return false;
    }

    bool FindIndex() {
        if (Result listed = FindDataFile(m_files, Paths(), m_dataFile); !listed) {
            return Fail(TransferStage::NoTankFolder, listed);
        }
        return true;
    }

    bool OpenPlxFile() {
        if (Result opened = m_files.OpenForReading(m_plxFile, Paths().PlxFile); !opened) {
            return Fail(TransferStage::OpenPlx, opened);
        }
        return true;
    }

    bool NameIndex() {
        if (m_dataFile.empty()) {
            // No data file, so no index of the block's own name: name the one looked for.
            return Fail(TransferStage::NoDataFile);
        }
        SetDataFile(Paths(), m_dataFile);
        m_linkNote = FollowIndexLink(m_files, Paths());
        return true;
    }

    // One change of a block at a time: held until the transfer ends. A dry run changes nothing
    // and needs none.
    bool ClaimBlock() { return m_dryRun || ClaimBlockFor(m_files, m_result, m_claim); }

    bool OpenIndex() {
        if (Result opened = m_files.OpenForReading(m_indexFile, Paths().ChangedIndex); !opened) {
            return Fail(TransferStage::OpenIndex, opened);
        }
        return true;
    }

    // Refused before anything is touched: the message says nothing was changed.
    bool ChooseBackup() {
        const BackupChoice backup = ChooseBackupPath(m_files, Paths());
        m_result.BackupPath = backup.Path;
        if (!backup.Error.empty()) {
            return Fail(TransferStage::BackupTaken,
                        Result::Failure(Step::Check, backup.Path, backup.Error));
        }
        return true;
    }

    // A name of this run's own, made exclusively: never another run's file, never through a link
    // someone put there. Killed runs of this block are dead, since no live one can hold its lock
    // alongside this one: what they left goes first.
    bool CreateNewIndex() {
        if (m_dryRun) {
            m_result.NewIndexPath = Paths().NewIndex;
            return true;
        }
        if (m_claim.Lock && m_claim.Lock->GetState() == BlockLock::State::Held) {
            RemoveLeftovers(m_files, Paths());
        }
        const ResultOr<wxString> made = MakeUnique(Paths().NewIndex, [&](const wxString& name) {
            return m_files.CreateFresh(m_newIndex, name);
        });
        if (!made) {
            return Fail(TransferStage::CreateNewIndex, made.Failure());
        }
        m_result.NewIndexPath = made.Value();
        m_newIndexMade = true;
        wxString ownerWarning;
        m_files.CopyOwnerAndMode(m_indexFile, m_newIndex, ownerWarning);
        if (!ownerWarning.empty()) {
            m_result.Notes.push_back(
                "The new index " + Paths().ChangedIndex +
                " could not keep the owner and access rights of the old one: " + ownerWarning);
        }
        return true;
    }

    // First pass: the PLX file's spikes. Progress is bytes of the PLX file, then of the index,
    // reported after every record and passed on only when the percentage can have changed.
    bool CollectSpikes() {
        const ResultOr<uint64_t> plxBytes = m_plxFile.Length();
        if (!plxBytes) {
            return Fail(TransferStage::ReadPlx, plxBytes.Failure());
        }
        const ResultOr<uint64_t> indexBytes = m_indexFile.Length();
        if (!indexBytes) {
            return Fail(TransferStage::ReadIndex, indexBytes.Failure());
        }
        m_plxBytes = plxBytes.Value();
        m_progress.ByteTotal = m_plxBytes + indexBytes.Value();
        m_pacer.emplace(m_progress);
        Result failure;
        const bool read = ReadSpikes(m_plxFile, *m_pacer, m_spikes, failure);
        m_result.SpikeCount = m_spikes.size();
        m_plxFile.Close();
        if (!read) {
            return Fail(TransferStage::ReadPlx, failure);
        }
        return true;
    }

    // Second pass: every whole index record in order, each Snip record given its spike's channel
    // and unit, into the new index when there is one. Once the index holds more Snip records than
    // there are spikes the transfer has failed, and the rest is only counted.
    bool RewriteIndex() {
        std::optional<BufferedFileWriter> output;
        BufferedFileWriter* writer = m_dryRun ? nullptr : &output.emplace(m_newIndex);
        const IndexPass pass = PairSnipRecords(
            m_indexFile, m_spikes, *m_pacer, m_plxBytes,
            [&](TankIndexRecord& record, const SpikeSort* spike) {
                if (spike) {
                    SortSnip(record, *spike);
                } else if (record.Type == Snip) {
                    writer = nullptr; // nothing more worth writing
                }
                if (writer && writer->Write(&record, sizeof record) != sizeof record) {
                    writer = nullptr;
                }
            });
        m_result.IndexRecordCount = pass.Records;
        m_result.SnipCount = pass.Snips;
        m_result.IndexFragmentBytes = pass.FragmentBytes;
        m_indexFile.Close();
        if (pass.ReadFailed) {
            return Fail(TransferStage::ReadIndex, pass.Failure);
        }
        if (output && (output->Failed() || (writer && !writer->Flush()))) {
            return Fail(TransferStage::WriteNewIndex, output->Failure());
        }
        return true;
    }

    void SortSnip(TankIndexRecord& record, const SpikeSort& spike) {
        if (record.Channel != spike.Channel || record.SortCode != spike.Unit) {
            ++m_result.ChangedSnipCount;
        }
        record.Channel = spike.Channel;
        record.SortCode = spike.Unit;
    }

    bool CountsAgree() {
        if (m_result.SnipCount != m_result.SpikeCount) {
            return Fail(TransferStage::CountMismatch);
        }
        if (!m_linkNote.empty()) {
            m_result.Notes.insert(m_result.Notes.begin(), m_linkNote);
        }
        return true;
    }

    // The new index, whole and on the disk, takes the index's name; the old one is kept as the
    // backup first.
    bool PutInPlace() {
        if (m_dryRun) {
            return true;
        }
        if (Result flushed = m_newIndex.FlushAndClose(); !flushed) {
            return Fail(TransferStage::WriteNewIndex, flushed);
        }
        const IndexReplacement replacement =
            ReplaceIndex(m_files, Paths(), m_result.NewIndexPath, m_result.BackupPath);
        switch (replacement.Ending) {
        case IndexReplacement::BackupFailed:
            return Fail(TransferStage::KeepBackup, replacement.Cause);
        case IndexReplacement::RenameFailed:
            return Fail(TransferStage::Swap, replacement.Cause);
        case IndexReplacement::Replaced:
            break;
        }
        return true;
    }

    FileSystem& m_files;
    ProgressSink& m_progress;
    const bool m_dryRun;
    TransferResult m_result;
    wxString m_dataFile;
    wxString m_linkNote;
    BlockClaim m_claim;
    File m_plxFile;
    File m_indexFile;
    File m_newIndex;
    bool m_newIndexMade = false;
    uint64_t m_plxBytes = 0;
    std::optional<ProgressPacer> m_pacer;
    SpikeList m_spikes;
};

} // namespace

TransferResult TransferSortCodes(const wxString& plxPath, ProgressSink& progress,
                                 const TransferOptions& options) {
    // Every failure is told in the result, with its reason; the toolkit's own file messages
    // would only repeat it (in a box of their own in Brindle).
    wxLogNull quiet;
    return Transfer(plxPath, progress, options).Run();
}
