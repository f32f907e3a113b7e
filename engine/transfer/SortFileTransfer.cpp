#include "engine/transfer/SortFileTransfer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/progress/ProgressPacer.h"
#include "engine/progress/ProgressSink.h"
#include "engine/transfer/BlockIndex.h"
#include "engine/transfer/IndexReplacement.h"
#include "engine/transfer/SpikeMatching.h"
#include "formats/tdt/SortResultFile.h"
#include "formats/tdt/StoreCode.h"
#include "platform/BufferedFileWriter.h"
#include "platform/FileSystem.h"

namespace {

constexpr char kBackupSuffix[] = ".backup";
constexpr char kNewFileSuffix[] = ".new";
// A sort file's codes are signed bytes.
constexpr uint16_t kLargestUnit = 127;

// The units of every index record as a sort file says them, gathered in one pass of the index.
class SortCodes {
public:
    void Take(const TankIndexRecord& record, const SpikeSort* spike) {
        if (!spike) {
            // The index's own code, as the signed byte a reader takes it for.
            m_codes.push_back(static_cast<int8_t>(static_cast<uint8_t>(record.SortCode & 0xFF)));
            return;
        }
        if (m_stores.empty() || m_stores.back() != record.Code) {
            if (std::find(m_stores.begin(), m_stores.end(), record.Code) == m_stores.end()) {
                m_stores.push_back(record.Code);
            }
        }
        if (spike->Channel != record.Channel) {
            ++m_moved;
        }
        if (spike->Unit > kLargestUnit) {
            ++m_large;
        }
        if (spike->Unit != record.SortCode) {
            ++m_changed;
        }
        if (spike->Unit > 0 && spike->Unit <= kLargestUnit &&
            spike->Channel < kSortResultChannelMapBytes) {
            m_sort.ChannelMap[spike->Channel] = 1;
        }
        m_codes.push_back(static_cast<int8_t>(spike->Unit & 0xFF));
    }

    uint64_t Moved() const { return m_moved; }
    uint64_t Large() const { return m_large; }
    uint64_t Changed() const { return m_changed; }
    // The store codes of the Snip records that were given a spike, in the order first met.
    const std::vector<int32_t>& Stores() const { return m_stores; }

    // The file's content: the map, and the codes of every record but the first and the last.
    SortResult Sort() const {
        SortResult sort = m_sort;
        if (m_codes.size() >= 2) {
            sort.Codes.assign(m_codes.begin() + 1, m_codes.end() - 1);
        }
        return sort;
    }

private:
    SortResult m_sort;
    std::vector<int8_t> m_codes;
    std::vector<int32_t> m_stores;
    uint64_t m_moved = 0;
    uint64_t m_large = 0;
    uint64_t m_changed = 0;
};

wxString Spikes(uint64_t count) {
    return wxString::Format(count == 1 ? "%llu spike" : "%llu spikes",
                            static_cast<unsigned long long>(count));
}

// One sort file written, step by step. Each step returns false when it has failed, with the
// result made that failure; Fail builds every one of them.
class SortFileWrite {
public:
    SortFileWrite(const wxString& plxPath, const wxString& sortName, ProgressSink& progress,
                  const TransferOptions& options)
        : m_files(options.Files ? *options.Files : SystemFileSystem()), m_progress(progress),
          m_dryRun(options.DryRun), m_sortName(sortName) {
        m_result.Paths = DeriveTransferPaths(plxPath);
    }

    TransferResult Run() {
        const bool done = NameFits() && FindIndex() && OpenPlxFile() && NameIndex() &&
                          ClaimBlock() && OpenIndex() && CollectSpikes() && PairRecords() &&
                          CountsAgree() && CodesFit() && NameSortFile() && WriteNewFile() &&
                          PutInPlace();
        if (done) {
            m_result.Completed = true;
        }
        return m_result;
    }

private:
    TransferPaths& Paths() { return m_result.Paths; }

    // The failure at the stage. From the moment a new sort file exists, it is taken away again.
    bool Fail(TransferStage stage, const Result& cause = {}) {
        m_newFile.Close();
        if (m_newFileMade) {
            m_files.Remove(m_result.NewIndexPath);
        }
        m_result = FailedTransfer(m_result, stage, cause);
        return false;
    }

    bool Refuse(const wxString& why) {
        return Fail(TransferStage::SortRefused, Result::Failure(Step::Check, Paths().PlxFile, why));
    }

    // A name that is no folder's name would put the file somewhere else than the sort's folder.
    bool NameFits() {
        if (const wxString problem = SortNameProblem(m_sortName); !problem.empty()) {
            return Refuse("the sort's name cannot be used: " + problem);
        }
        m_result.SortFolder = SortFolderPath(Paths().BlockFolder, m_sortName);
        return true;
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

    // The index is only read, so a link to it is read through like a file.
    bool NameIndex() {
        if (m_dataFile.empty()) {
            return Fail(TransferStage::NoDataFile);
        }
        SetDataFile(Paths(), m_dataFile);
        return true;
    }

    // The block's lock, the one every change of the block takes; none in a dry run.
    bool ClaimBlock() { return m_dryRun || ClaimBlockFor(m_files, m_result, m_claim); }

    bool OpenIndex() {
        if (Result opened = m_files.OpenForReading(m_indexFile, Paths().ChangedIndex); !opened) {
            return Fail(TransferStage::OpenIndex, opened);
        }
        return true;
    }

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

    bool PairRecords() {
        const IndexPass pass =
            PairSnipRecords(m_indexFile, m_spikes, *m_pacer, m_plxBytes,
                            [&](const TankIndexRecord& record, const SpikeSort* spike) {
                                m_codes.Take(record, spike);
                            });
        m_result.IndexRecordCount = pass.Records;
        m_result.SnipCount = pass.Snips;
        m_result.IndexFragmentBytes = pass.FragmentBytes;
        m_result.ChangedSnipCount = m_codes.Changed();
        m_result.MovedSpikeCount = m_codes.Moved();
        m_result.LargeUnitCount = m_codes.Large();
        m_indexFile.Close();
        if (pass.ReadFailed) {
            return Fail(TransferStage::ReadIndex, pass.Failure);
        }
        return true;
    }

    bool CountsAgree() {
        if (m_result.SnipCount != m_result.SpikeCount) {
            return Fail(TransferStage::CountMismatch);
        }
        return true;
    }

    // What a sort file cannot say, each with how many spikes it concerns.
    bool CodesFit() {
        wxString why;
        if (m_result.MovedSpikeCount > 0) {
            why = Spikes(m_result.MovedSpikeCount) +
                  (m_result.MovedSpikeCount == 1 ? " was" : " were") +
                  " moved to another channel by the sorter, and a sort file holds units alone, "
                  "never a channel";
        }
        if (m_result.LargeUnitCount > 0) {
            why << (why.empty() ? "" : "; ") << Spikes(m_result.LargeUnitCount)
                << (m_result.LargeUnitCount == 1 ? " has" : " have")
                << wxString::Format(" a unit above %d, the largest a sort file holds",
                                    kLargestUnit);
        }
        if (!why.empty()) {
            return Refuse(why);
        }
        return true;
    }

    // The file is named after the spikes' store: one sort file holds one store's units.
    bool NameSortFile() {
        const std::vector<int32_t>& stores = m_codes.Stores();
        if (stores.empty()) {
            return Refuse("the index has no Snip records, so no store to name a sort file after");
        }
        if (stores.size() > 1) {
            wxString names;
            for (const int32_t store : stores) {
                names << (names.empty() ? "" : ", ")
                      << StoreCodeToText(static_cast<uint32_t>(store));
            }
            return Refuse("its spikes belong to " + wxString::Format("%zu", stores.size()) +
                          " stores of the index (" + names +
                          "), and a sort file holds the units of one");
        }
        const wxString store = StoreCodeToText(static_cast<uint32_t>(stores.front()));
        if (const wxString problem = SortNameProblem(store); !problem.empty()) {
            return Refuse("the store's name " + store + " cannot name a file: " + problem);
        }
        m_result.SortFilePath = SortResultPath(Paths().BlockFolder, m_sortName, store);
        m_result.BackupPath = m_result.SortFilePath + kBackupSuffix;
        return true;
    }

    // The folders as needed, then the whole file under a name of this run's own, made
    // exclusively, flushed and closed. What killed runs left in the folder goes first: no live
    // run can own it while this one holds the block's lock.
    bool WriteNewFile() {
        if (m_dryRun) {
            m_result.NewIndexPath = m_result.SortFilePath + kNewFileSuffix;
            return true;
        }
        for (const wxString& folder : {FolderOf(m_result.SortFolder), m_result.SortFolder}) {
            if (Result made = m_files.MakeFolder(folder); !made) {
                return Fail(TransferStage::CreateSortFile, made);
            }
        }
        if (m_claim.Lock && m_claim.Lock->GetState() == BlockLock::State::Held) {
            RemoveLeftoversBeside(m_files, m_result.SortFilePath, {kNewFileSuffix, ".backup.tmp"});
        }
        const ResultOr<wxString> made =
            MakeUnique(m_result.SortFilePath + kNewFileSuffix,
                       [&](const wxString& name) { return m_files.CreateFresh(m_newFile, name); });
        if (!made) {
            return Fail(TransferStage::CreateSortFile, made.Failure());
        }
        m_result.NewIndexPath = made.Value();
        m_newFileMade = true;
        const std::vector<unsigned char> bytes = SortResultBytes(m_codes.Sort());
        BufferedFileWriter writer(m_newFile);
        writer.Write(bytes.data(), bytes.size());
        if (!writer.Flush()) {
            return Fail(TransferStage::WriteSortFile, writer.Failure());
        }
        if (Result flushed = m_newFile.FlushAndClose(); !flushed) {
            return Fail(TransferStage::WriteSortFile, flushed);
        }
        return true;
    }

    // The sort file it replaces is kept first, so the backup name holds a whole sort file at
    // every moment; then the new file takes the name in one step.
    bool PutInPlace() {
        const ResultOr<FileKind> there = m_files.KindOf(m_result.SortFilePath);
        if (!there) {
            return Fail(TransferStage::KeepSortFile, there.Failure());
        }
        const bool replaces = there.Value() != FileKind::Missing;
        if (!replaces) {
            m_result.BackupPath.clear();
        }
        if (m_dryRun) {
            return true;
        }
        if (replaces) {
            Result kept = KeepAs(m_files, m_result.SortFilePath, m_result.BackupPath);
            if (kept) {
                kept = m_files.SyncFolder(m_result.SortFolder);
            }
            if (!kept) {
                return Fail(TransferStage::KeepSortFile, kept);
            }
        }
        if (Result placed = m_files.Rename(m_result.NewIndexPath, m_result.SortFilePath); !placed) {
            return Fail(TransferStage::PlaceSortFile, placed);
        }
        m_newFileMade = false;
        m_files.SyncFolder(m_result.SortFolder);
        return true;
    }

    FileSystem& m_files;
    ProgressSink& m_progress;
    const bool m_dryRun;
    const wxString m_sortName;
    TransferResult m_result;
    wxString m_dataFile;
    BlockClaim m_claim;
    File m_plxFile;
    File m_indexFile;
    File m_newFile;
    bool m_newFileMade = false;
    uint64_t m_plxBytes = 0;
    std::optional<ProgressPacer> m_pacer;
    SpikeList m_spikes;
    SortCodes m_codes;
};

} // namespace

wxString SortNameProblem(const wxString& sortName) {
    if (sortName.empty()) {
        return "a sort needs a name, which names its folder";
    }
    if (sortName == "." || sortName == "..") {
        return "\"" + sortName + "\" names a folder that is already there, not a folder of its own";
    }
    if (sortName.find_first_of("/\\") != wxString::npos) {
        return "\"" + sortName +
               "\" holds a \"/\" or \"\\\", which separate folders, and a sort's name is one "
               "folder's name";
    }
    return wxString();
}

TransferResult WriteSortFile(const wxString& plxPath, const wxString& sortName,
                             ProgressSink& progress, const TransferOptions& options) {
    // Every failure is told in the result, with its reason.
    wxLogNull quiet;
    return SortFileWrite(plxPath, sortName, progress, options).Run();
}

TransferResult RestoreSortFile(const wxString& target, const wxString& sortName,
                               FileSystem* fileSystem) {
    wxLogNull quiet; // every failure is told in the result
    FileSystem& files = fileSystem ? *fileSystem : SystemFileSystem();
    TransferResult result;
    const ResultOr<FileKind> targetKind = files.KindFollowingLinks(target);
    result.Paths = targetKind && targetKind.Value() == FileKind::Folder
                       ? DeriveBlockPaths(target)
                       : DeriveTransferPaths(target);
    TransferPaths& paths = result.Paths;
    if (const wxString problem = SortNameProblem(sortName); !problem.empty()) {
        result.SortFolder = paths.BlockFolder; // the sort's own cannot be named
        return FailedTransfer(result, TransferStage::NoSortBackup,
                              Result::Failure(Step::Check, result.SortFolder,
                                              "the sort's name cannot be used: " + problem));
    }
    result.SortFolder = SortFolderPath(paths.BlockFolder, sortName);

    wxString dataFile;
    if (Result listed = FindDataFile(files, paths, dataFile); !listed) {
        return FailedTransfer(result, TransferStage::NoTankFolder, listed);
    }
    if (dataFile.empty()) {
        return FailedTransfer(result, TransferStage::NoDataFile);
    }
    SetDataFile(paths, dataFile);

    BlockClaim claim;
    if (!ClaimBlockFor(files, result, claim)) {
        return result;
    }
    const wxString pattern = wxString("*.SortResult") + kBackupSuffix;
    std::vector<wxString> backups;
    const ResultOr<FileKind> sortFolderKind = files.KindOf(result.SortFolder);
    if (!sortFolderKind) {
        return FailedTransfer(result, TransferStage::NoSortBackup, sortFolderKind.Failure());
    }
    if (sortFolderKind.Value() == FileKind::Folder) {
        if (Result listed = files.ListFiles(result.SortFolder, pattern, true, backups); !listed) {
            return FailedTransfer(result, TransferStage::NoSortBackup, listed);
        }
    }
    if (backups.empty()) {
        return FailedTransfer(
            result, TransferStage::NoSortBackup,
            Result::Failure(Step::Check, result.SortFolder,
                            "it holds no earlier sort file (" + pattern +
                                "): no sort file of this name has been replaced"));
    }
    for (const wxString& backup : backups) {
        const wxString backupPath = result.SortFolder + wxFileName::GetPathSeparator() + backup;
        const wxString sortFile = backupPath.substr(0, backupPath.length() - strlen(kBackupSuffix));
        if (result.SortFilePath.empty()) {
            result.SortFilePath = sortFile;
        }
        if (Result placed = files.Rename(backupPath, sortFile); !placed) {
            result.SortFilePath = sortFile;
            return FailedTransfer(result, TransferStage::PlaceSortFile, placed);
        }
    }
    files.SyncFolder(result.SortFolder);
    result.Completed = true;
    return result;
}
