/*
 * Helpers the hostile tests share: they turn engine results into short strings the tables compare
 * against, choose conversion settings as the options dialog would, and read folders and files back
 * for before-and-after comparison. DescribeConversion reads the written PLX file back and adds the
 * sorted, distinct check conditions captured during the run. DescribeTransfer maps each transfer
 * stage to a fixed prefix and masks the random part of a new index's name, so the expected strings
 * stay stable between runs.
 */
#include "HostileSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "FileSystemTesting.h"
#include "PlxFile.h"
#include "engine/conversion/BlockScan.h"
#include "formats/tdt/BlockFolder.h"

namespace hostile {

namespace fs = std::filesystem;

// True only when every value lies in 0..100 and is greater than the one before; {0, 50, 100} and
// an empty list pass, {50, 50} fails on the repeat.
bool ProgressKeepsItsRule(const std::vector<int32_t>& shown) {
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] < 0 || shown[i] > 100 || (i > 0 && shown[i] <= shown[i - 1])) {
            return false;
        }
    }
    return true;
}

// Takes the first .tsq and .tev in the folder and the first spike, event and LFP store of the
// merged scan; event stores are set only when the store found has a nonzero Code.
ConversionSettings DialogSettingsFor(const wxString& blockFolder) {
    ConversionSettings settings;
    settings.BlockPath = blockFolder;
    settings.TsqPath = FindFirstBlockFile(blockFolder, "*.tsq");
    settings.TevPath = FindFirstBlockFile(blockFolder, "*.tev");
    settings.PlxPath = PlxPathForBlock(blockFolder);
    StoreCatalog table;
    MergeBlockScan(ScanBlockIndex(settings.TsqPath), table, settings.ChannelSelection);
    settings.SpikeStore = FirstStoreOfKind(table, StoreKind::Spike);
    if (const StoreInfo events = FirstStoreOfKind(table, StoreKind::Event); events.Code != 0) {
        settings.EventStores = {events};
    }
    settings.LfpStore = FirstStoreOfKind(table, StoreKind::Lfp);
    return settings;
}

namespace {
// "spike/N" or "lfp/N", where N is the sample count, with " zeros" when every sample is zero and
// there is at least one; three zero samples give "spike/3 zeros", no samples give "spike/0".
std::string DescribeBlock(const testkit::PlxBlock& block) {
    std::string text;
    switch (block.Header.BlockType) {
    case PlxSpikeBlock:
        text = "spike/";
        break;
    case PlxContinuousBlock:
        text = "lfp/";
        break;
    case PlxEventBlock:
        return "event";
    default:
        return "type " + std::to_string(block.Header.BlockType);
    }
    text += std::to_string(block.Samples.size());
    const bool zeros = std::all_of(block.Samples.begin(), block.Samples.end(),
                                   [](int16_t sample) { return sample == 0; });
    if (zeros && !block.Samples.empty()) {
        text += " zeros";
    }
    return text;
}
} // namespace

std::string DescribeConversion(const ConversionResult& result, const ConversionSettings& settings,
                               const testkit::CheckCapture& checks) {
    // A failed conversion is described by its Failure text alone, without reading the PLX file or
    // the checks.
    if (!result.Completed) {
        return "not converted: " + std::string(result.Failure.utf8_str());
    }
    std::string text = "converted:";
    try {
        const testkit::PlxFile plx = testkit::PlxFile::Load(settings.PlxPath);
        // Each kind of block with its number, in the order the kinds first appear.
        std::vector<std::pair<std::string, size_t>> kinds;
        // Kinds are counted in first-seen order, so blocks of lfp/512, then lfp/512 zeros and so
        // on give "lfp/512, 62 × lfp/512 zeros, …".
        for (const auto& block : plx.Blocks) {
            const std::string kind = DescribeBlock(block);
            auto found = std::find_if(kinds.begin(), kinds.end(),
                                      [&](const auto& seen) { return seen.first == kind; });
            if (found == kinds.end()) {
                kinds.emplace_back(kind, 1);
            } else {
                ++found->second;
            }
        }
        if (kinds.empty()) {
            text += " no blocks";
        }
        for (size_t i = 0; i < kinds.size(); ++i) {
            const auto& [kind, count] = kinds[i];
            text +=
                (i == 0 ? " " : ", ") + (count > 1 ? std::to_string(count) + " × " + kind : kind);
        }
    } catch (const std::exception& error) {
        // A load failure goes into the text rather than out of the test, so the row fails with a
        // readable mismatch.
        text += std::string(" a PLX file that does not parse: ") + error.what();
    }
    std::vector<std::string> conditions = checks.Conditions();
    // Sorting and removing repeats makes the result independent of how often and in what order the
    // checks fired.
    std::sort(conditions.begin(), conditions.end());
    conditions.erase(std::unique(conditions.begin(), conditions.end()), conditions.end());
    text += "; checks:";
    if (conditions.empty()) {
        text += " none";
    }
    for (size_t i = 0; i < conditions.size(); ++i) {
        text += (i == 0 ? " " : ", ") + conditions[i];
    }
    return text;
}

std::string DescribeTransfer(const TransferResult& result) {
    // A new index's name ends in six random characters of its run's own.
    std::string message(TransferMessage(result).utf8_str());
    // ".fixed-" is seven characters followed by six random ones, so the mask needs fixed + 13 ≤
    // size.
    const size_t fixed = message.find(".fixed-");
    if (fixed != std::string::npos && fixed + 13 <= message.size()) {
        message.replace(fixed + 7, 6, "XXXXXX");
    }
    // Several stages share one prefix: OpenIndex and NoDataFile both give "C:", and CountMismatch
    // gives "E" with no message.
    switch (result.Stage) {
    case TransferStage::None:
        return "completed";
    case TransferStage::NoTankFolder:
        return "A: " + message;
    case TransferStage::OpenPlx:
        return "B: " + message;
    case TransferStage::OpenIndex:
    case TransferStage::NoDataFile:
        return "C: " + message;
    case TransferStage::CreateNewFile:
        return "D: " + message;
    case TransferStage::CountMismatch:
        return "E";
    case TransferStage::NotPlx:
        return "no PLX file";
    case TransferStage::NoSpikes:
        return "nothing to write back";
    case TransferStage::NoTickRate:
    case TransferStage::TimesDiffer:
        return "times: " + message;
    case TransferStage::ReadPlx:
    case TransferStage::ReadIndex:
        return "read failed: " + message;
    case TransferStage::OpenTarget:
    case TransferStage::WriteNewFile:
    case TransferStage::CopyEarlier:
        return "write failed: " + message;
    case TransferStage::KeepBackup:
        return "backup failed: " + message;
    case TransferStage::Swap:
        return "swap failed: " + message;
    case TransferStage::BlockBusy:
        return "busy: " + message;
    case TransferStage::LockFailed:
        return "lock failed: " + message;
    case TransferStage::BackupTaken:
        return "backup taken: " + message;
    case TransferStage::NothingToRestore:
        return "nothing to restore: " + message;
    case TransferStage::SortRefused:
        return "sort file refused: " + message;
    }
    // Reached only for a stage value outside the cases listed.
    return "?";
}

std::vector<std::string> FolderListing(const wxString& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error_code a missing or unreadable folder gives an empty list rather than an
    // exception.
    for (const auto& entry : fs::directory_iterator(testkit::FsPath(folder), error)) {
        std::string name = entry.path().filename().string();
        // A link is listed with its target, so replacing the link or changing where it points
        // changes the listing.
        if (entry.is_symlink()) {
            name += " -> " + fs::read_symlink(entry.path(), error).string();
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> BytesOf(const wxString& path) {
    std::ifstream in(testkit::FsPath(path), std::ios::binary);
    // A file that cannot be opened reads as no bytes.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

wxString PathFromBytes(const std::string& bytes) {
    // Converts with the file-name encoding, the inverse of BytesOfPath.
    return wxString(bytes.c_str(), wxConvFile);
}

std::string BytesOfPath(const wxString& path) {
    const wxCharBuffer bytes = path.mb_str(wxConvFile);
    // A failed conversion yields a null buffer, which becomes an empty string.
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

} // namespace hostile
