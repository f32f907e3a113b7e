// The sort-code transfer from arbitrary PLX and .tsq bytes. Input layout (TransferInput.h): 4
// bytes of options, the index's length as a 32-bit number, the index's bytes, then the PLX file's
// bytes to the end.
//
// Beyond not crashing: the transfer completes exactly when the PLX file's spikes and the index's
// Snip records agree in number; the index is afterwards either untouched or the whole new index
// (every Snip record with its spike's channel and unit, every other whole record as it was, a
// fragment at the end left out), with the old index kept under the backup name that was free;
// no new index is left behind; a dry run changes nothing on disk; progress stays within 0..100
// and never goes back.

#include <map>

#include <unistd.h>

#include "FuzzSupport.h"
#include "TransferInput.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "formats/plx/PlxSpikeSource.h"

namespace {
// Every file of the tank and block folders with its bytes (a folder stands as "/").
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::vector<std::string>& folders) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& folder : folders) {
        for (const std::string& name : fuzz::FolderEntries(folder)) {
            const std::string path = folder + "/" + name;
            files[path] = fuzz::IsFolder(path) ? std::vector<uint8_t>{'/'} : fuzz::ReadFile(path);
        }
    }
    return files;
}

std::vector<uint8_t> ExpectedIndex(const std::vector<TankIndexRecord>& records,
                                   const std::vector<fuzz::ReferenceBlock>& blocks) {
    std::vector<TankIndexRecord> rewritten = records;
    size_t spike = 0;
    for (TankIndexRecord& record : rewritten) {
        if (record.Type != Snip) {
            continue;
        }
        while (blocks[spike].Header.BlockType != PlxSpikeBlock) {
            ++spike;
        }
        record.Channel = static_cast<uint16_t>(blocks[spike].Header.Channel);
        record.SortCode = static_cast<uint16_t>(blocks[spike].Header.Unit);
        ++spike;
    }
    std::vector<uint8_t> bytes(rewritten.size() * sizeof(TankIndexRecord));
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), rewritten.data(), bytes.size());
    }
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string tank = fuzz::ScratchFolder() + "/Rat1";
    static const std::string block = tank + "/Block-3";
    static const std::string plx = tank + "/Block-3.plx";
    fuzz::ResetFolder(block);

    fuzz::InputReader input(data, size);
    const auto options = input.Take<TransferInput::Options>();
    const uint32_t indexLength = input.Take<uint32_t>();
    const std::vector<uint8_t> oldIndex = input.TakeBytes(indexLength);
    const std::vector<uint8_t> plxBytes = input.Rest();

    const std::string stem = block + "/" + (options.OtherDataName() ? "other" : "Rat1_Block-3");
    const std::string index = stem + ".tsq";
    fuzz::WriteFile(stem + ".tev", nullptr, 0);
    fuzz::WriteFile(index, oldIndex);
    fuzz::WriteFile(plx, plxBytes);
    const std::vector<uint8_t> olderBackup = {'o', 'l', 'd'};
    if (options.FirstBackupExists()) {
        fuzz::WriteFile(index + ".orig", olderBackup);
    }
    if (options.LeftoverNewIndex()) {
        fuzz::WriteFile(index + ".fixed", olderBackup);
    }
    const bool backupTaken = options.FirstBackupIsALink() && !options.FirstBackupExists();
    if (backupTaken) {
        symlink("nowhere", (index + ".orig").c_str());
    }
    const auto before = Snapshot({tank, block});

    const std::vector<TankIndexRecord> records = fuzz::IndexRecords(oldIndex);
    const std::vector<fuzz::ReferenceBlock> blocks = fuzz::ReferencePlxBlocks(plxBytes);
    uint64_t spikes = 0;
    for (const fuzz::ReferenceBlock& plxBlock : blocks) {
        spikes += plxBlock.Header.BlockType == PlxSpikeBlock;
    }
    uint64_t snips = 0;
    for (const TankIndexRecord& record : records) {
        snips += record.Type == Snip;
    }

    fuzz::CheckedProgress progress;
    TransferOptions transferOptions;
    transferOptions.DryRun = options.DryRun();
    const TransferResult result = TransferSortCodes(fuzz::ToWx(plx), progress, transferOptions);
    fuzz::RequireKnownChecks({}, {});
    if (backupTaken) { // refused before either file is read
        const auto after = Snapshot({tank, block});
        // (or before: a PLX file without spikes or a tick rate, or no PLX file, is refused at
        // its headers)
        FUZZ_REQUIRE(
            result.Stage == TransferStage::BackupTaken || result.Stage == TransferStage::NoSpikes ||
                result.Stage == TransferStage::NotPlx || result.Stage == TransferStage::NoTickRate,
            TransferMessage(result).ToStdString());
        FUZZ_REQUIRE(after == before,
                     "a transfer refused for a taken backup name changed the block");
        return 0;
    }

    // What the PLX file's content may refuse: no headers, no spikes, no tick rate, counts or
    // times that differ from the block's. A file naming its spike store pairs only that store's
    // records on its channels, which the reference does not model: only the outcome's kind and
    // the files are checked for it.
    const TransferStage stage = result.Stage;
    const bool refused = stage == TransferStage::NotPlx || stage == TransferStage::NoSpikes ||
                         stage == TransferStage::NoTickRate ||
                         stage == TransferStage::CountMismatch ||
                         stage == TransferStage::TimesDiffer;
    FUZZ_REQUIRE(result.Completed || refused, TransferMessage(result).ToStdString());
    FUZZ_REQUIRE(!result.Completed || spikes > 0, "a file without spikes was written back");
    PL_FileHeader header{};
    const bool headerWhole = plxBytes.size() >= sizeof header;
    if (headerWhole) {
        std::memcpy(&header, plxBytes.data(), sizeof header);
    }
    const bool namesItsStore = headerWhole && FindPlxSpikeSource(header).has_value();
    const bool paired = result.Completed || stage == TransferStage::CountMismatch ||
                        stage == TransferStage::TimesDiffer;
    if (!namesItsStore && paired) {
        FUZZ_REQUIRE(result.SpikeCount == spikes, "spike count");
        FUZZ_REQUIRE(result.SnipCount == snips, "Snip record count");
        FUZZ_REQUIRE((stage == TransferStage::CountMismatch) == (spikes != snips),
                     TransferMessage(result).ToStdString());
    }
    const auto after = Snapshot({tank, block});
    if (options.DryRun()) {
        FUZZ_REQUIRE(after == before, "a dry run changed the block");
        return 0;
    }
    // A leftover new index goes in any case; a completed transfer changes the index and one
    // backup, and nothing else.
    auto expected = before;
    // A file refused at its headers (no headers, no spikes, no tick rate) leaves the block
    // untouched, before it is claimed: leftovers of killed runs go with the next run that
    // changes it.
    if (stage != TransferStage::NoSpikes && stage != TransferStage::NotPlx &&
        stage != TransferStage::NoTickRate) {
        expected.erase(index + ".fixed");
    }
    if (result.Completed && !namesItsStore) {
        const std::string backup =
            options.FirstBackupExists() ? index + ".backup" : index + ".orig";
        expected[backup] = oldIndex;
        expected[index] = ExpectedIndex(records, blocks);
    }
    if (result.Completed && namesItsStore) { // the index changed, and one backup was taken
        const std::string backup =
            options.FirstBackupExists() ? index + ".backup" : index + ".orig";
        expected[backup] = oldIndex;
        expected[index] = after.count(index) ? after.at(index) : std::vector<uint8_t>{};
    }
    FUZZ_REQUIRE(after == expected, result.Completed ? "the block is not as the transfer promises"
                                                     : "a failed transfer changed the block: " +
                                                           TransferMessage(result).ToStdString());
    return 0;
}
