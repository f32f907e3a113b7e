#include "engine/transfer/SortFileTransfer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/transfer/BlockChange.h"
#include "engine/transfer/FileSwap.h"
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

// A sort file beside the block as the destination: the codes gathered while the index is read,
// then written whole under the store's name once they are known to fit. The index is only read,
// so a link to it is read through like a file.
class SortFileChange : public BlockChange {
public:
    SortFileChange(const wxString& plxPath, const wxString& sortName, ProgressSink& progress,
                   const TransferOptions& options)
        : BlockChange(plxPath, UnitsInto::SortFile, progress, options), m_sortName(sortName) {}

private:
    bool FollowsIndexLink() const override { return false; }

    bool Refuse(const wxString& why) {
        return Fail(TransferStage::SortRefused, Result::Failure(Step::Check, Paths().PlxFile, why));
    }

    // A name that is no folder's name would put the file somewhere else than the sort's folder.
    bool Prepare() override {
        if (const wxString problem = SortNameProblem(m_sortName); !problem.empty()) {
            return Refuse("the sort's name cannot be used: " + problem);
        }
        Outcome().SortFolder = SortFolderPath(Paths().BlockFolder, m_sortName);
        return true;
    }

    void Take(TankIndexRecord& record, const SpikeSort* spike, bool /*fine*/) override {
        m_codes.Take(record, spike);
    }

    bool AfterPass() override {
        TransferResult& result = Outcome();
        result.ChangedSnipCount = m_codes.Changed();
        result.MovedSpikeCount = m_codes.Moved();
        result.LargeUnitCount = m_codes.Large();
        return CodesFit() && NameSortFile() && WriteNewFile();
    }

    // What a sort file cannot say, each with how many spikes it concerns.
    bool CodesFit() {
        const TransferResult& result = Outcome();
        wxString why;
        if (result.MovedSpikeCount > 0) {
            why = Spikes(result.MovedSpikeCount) +
                  (result.MovedSpikeCount == 1 ? " was" : " were") +
                  " moved to another channel by the sorter, and a sort file holds units alone, "
                  "never a channel";
        }
        if (result.LargeUnitCount > 0) {
            why << (why.empty() ? "" : "; ") << Spikes(result.LargeUnitCount)
                << (result.LargeUnitCount == 1 ? " has" : " have")
                << wxString::Format(" a unit above %d, the largest a sort file holds",
                                    kLargestUnit);
        }
        if (!why.empty()) {
            return Refuse(why);
        }
        return true;
    }

    // The file is named after the spikes' store: one sort file holds one store's units. The sort
    // file it replaces, if there is one, is kept as its backup.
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
        TransferResult& result = Outcome();
        result.TargetFile = SortResultPath(Paths().BlockFolder, m_sortName, store);
        const ResultOr<FileKind> there = Files().KindOf(result.TargetFile);
        if (!there) {
            return Fail(TransferStage::KeepBackup, there.Failure());
        }
        m_replaces = there.Value() != FileKind::Missing;
        result.BackupFile = m_replaces ? result.TargetFile + kBackupSuffix : wxString();
        return true;
    }

    // The folders as needed, then the whole file under a name of this run's own, with the owner
    // and mode of the sort file it replaces, or of the index for the first of its name: whoever
    // may read the block may read its sorts.
    bool WriteNewFile() {
        const TransferResult& result = Outcome();
        if (DryRun()) {
            return CreateNewFile(result.TargetFile + kNewFileSuffix, {}, IndexFile());
        }
        for (const wxString& folder : {FolderOf(result.SortFolder), result.SortFolder}) {
            if (Result made = Files().MakeFolder(folder); !made) {
                return Fail(TransferStage::CreateNewFile, made);
            }
        }
        File replaced;
        if (m_replaces) {
            if (Result opened = Files().OpenForReading(replaced, result.TargetFile); !opened) {
                return Fail(TransferStage::OpenTarget, opened);
            }
        }
        if (!CreateNewFile(result.TargetFile + kNewFileSuffix, {kNewFileSuffix, ".backup.tmp"},
                           m_replaces ? replaced : IndexFile())) {
            return false;
        }
        replaced.Close();
        const std::vector<unsigned char> bytes = SortResultBytes(m_codes.Sort());
        BufferedFileWriter writer(NewFile());
        writer.Write(bytes.data(), bytes.size());
        if (!writer.Flush()) {
            return Fail(TransferStage::WriteNewFile, writer.Failure());
        }
        return true;
    }

    const wxString m_sortName;
    SortCodes m_codes;
    bool m_replaces = false;
};

} // namespace

TransferResult WriteSortFile(const wxString& plxPath, const wxString& sortName,
                             ProgressSink& progress, const TransferOptions& options) {
    // Every failure is told in the result, with its reason.
    wxLogNull quiet;
    return SortFileChange(plxPath, sortName, progress, options).Run();
}

TransferResult RestoreSortFile(const wxString& target, const wxString& sortName,
                               FileSystem* fileSystem) {
    wxLogNull quiet; // every failure is told in the result
    FileSystem& files = fileSystem ? *fileSystem : SystemFileSystem();
    TransferResult result;
    result.Into = UnitsInto::SortFile;
    result.Paths = UndoPaths(files, target);
    if (const wxString problem = SortNameProblem(sortName); !problem.empty()) {
        result.SortFolder = result.Paths.BlockFolder; // the sort's own cannot be named
        return FailedTransfer(result, TransferStage::NothingToRestore,
                              Result::Failure(Step::Check, result.SortFolder,
                                              "the sort's name cannot be used: " + problem));
    }
    result.SortFolder = SortFolderPath(result.Paths.BlockFolder, sortName);

    BlockClaim claim;
    wxString linkNote; // the index is only read: no link of it is followed
    if (!ClaimBlockForUndo(files, result, false, claim, linkNote)) {
        return result;
    }
    const wxString pattern = wxString("*.SortResult") + kBackupSuffix;
    std::vector<wxString> backups;
    const ResultOr<FileKind> sortFolderKind = files.KindOf(result.SortFolder);
    if (!sortFolderKind) {
        return FailedTransfer(result, TransferStage::NothingToRestore, sortFolderKind.Failure());
    }
    if (sortFolderKind.Value() == FileKind::Folder) {
        if (Result listed = files.ListFiles(result.SortFolder, pattern, true, backups); !listed) {
            return FailedTransfer(result, TransferStage::NothingToRestore, listed);
        }
    }
    if (backups.empty()) {
        return FailedTransfer(
            result, TransferStage::NothingToRestore,
            Result::Failure(Step::Check, result.SortFolder,
                            "it holds no earlier sort file (" + pattern +
                                "): no sort file of this name has been replaced"));
    }
    // Each earlier sort file goes back in the same swap as a new one, and the sort file it
    // replaces takes its place as the backup: an undo loses no sorter's units.
    wxString firstRestored;
    for (const wxString& backup : backups) {
        const wxString earlier = result.SortFolder + wxFileName::GetPathSeparator() + backup;
        result.TargetFile = earlier.substr(0, earlier.length() - strlen(kBackupSuffix));
        const ResultOr<FileKind> there = files.KindOf(result.TargetFile);
        if (!there) {
            return FailedTransfer(result, TransferStage::KeepBackup, there.Failure());
        }
        const bool replaces = there.Value() != FileKind::Missing;
        result.BackupFile = replaces ? earlier : wxString();
        if (claim.Held()) {
            RemoveLeftoversBeside(files, result.TargetFile, {kNewFileSuffix, ".backup.tmp"});
        }
        if (!PutEarlierBack(files, result, earlier, result.TargetFile + kNewFileSuffix)) {
            return result;
        }
        if (!replaces) {
            files.Remove(earlier); // put back whole under its sort file's name
        }
        if (firstRestored.empty()) {
            firstRestored = result.TargetFile;
        }
    }
    result.TargetFile = firstRestored;
    result.Completed = true;
    return result;
}
