#include "engine/transfer/SortCodeTransfer.h"

#include <optional>

#include <wx/log.h>

#include "engine/transfer/BlockChange.h"
#include "engine/transfer/FileSwap.h"
#include "platform/BufferedFileWriter.h"

namespace {

// The block's index as the destination: rewritten record by record while it is read, each Snip
// record given its spike's channel and unit. The index an index link leads to is the one changed.
class IndexChange : public BlockChange {
public:
    IndexChange(const wxString& plxPath, ProgressSink& progress, const TransferOptions& options)
        : BlockChange(plxPath, UnitsInto::Index, progress, options) {}

private:
    bool FollowsIndexLink() const override { return true; }

    // The backup is chosen, and refused before anything is touched when its name is taken; the
    // new index is made before the pass, which writes it.
    bool BeforePass() override {
        TransferResult& result = Outcome();
        result.TargetFile = Paths().ChangedIndex;
        const BackupChoice backup = ChooseBackupPath(Files(), Paths());
        result.BackupFile = backup.Path;
        if (!backup.Error.empty()) {
            return Fail(TransferStage::BackupTaken,
                        Result::Failure(Step::Check, backup.Path, backup.Error));
        }
        if (!CreateNewFile(Paths().NewIndex, {".fixed", ".orig.tmp", ".backup.tmp"}, IndexFile())) {
            return false;
        }
        if (!DryRun()) {
            m_writer = &m_output.emplace(NewFile());
        }
        return true;
    }

    // Once the transfer is known to fail (a Snip record without its spike, times that differ),
    // the rest is only counted.
    void Take(TankIndexRecord& record, const SpikeSort* spike, bool fine) override {
        if (!fine) {
            m_writer = nullptr; // nothing more worth writing
        } else if (spike) {
            SortSnip(record, *spike);
        }
        if (m_writer && m_writer->Write(&record, sizeof record) != sizeof record) {
            m_writer = nullptr;
        }
    }

    void SortSnip(TankIndexRecord& record, const SpikeSort& spike) {
        if (record.Channel != spike.Channel || record.SortCode != spike.Unit) {
            ++Outcome().ChangedSnipCount;
        }
        record.Channel = spike.Channel;
        record.SortCode = spike.Unit;
    }

    bool AfterPass() override {
        if (m_output && (m_output->Failed() || !m_output->Flush())) {
            return Fail(TransferStage::WriteNewFile, m_output->Failure());
        }
        return true;
    }

    std::optional<BufferedFileWriter> m_output;
    BufferedFileWriter* m_writer = nullptr;
};

} // namespace

TransferResult TransferSortCodes(const wxString& plxPath, ProgressSink& progress,
                                 const TransferOptions& options) {
    // Every failure is told in the result, with its reason; the toolkit's own file messages
    // would only repeat it (in a box of their own in Brindle).
    wxLogNull quiet;
    return IndexChange(plxPath, progress, options).Run();
}
