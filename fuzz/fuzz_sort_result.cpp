// The conversion of a block whose spikes take their units from a sort file beside it
// (<block>/sort/<name>/<store>.SortResult), from arbitrary index and sort file bytes. Input
// (ConvertInput.h): 40 bytes of settings, the index's length as a 32-bit number, the index's
// bytes, and the sort file's bytes to the end; the .tev is empty.
//
// Beyond not crashing: a sort of the size the index asks for converts, and its spike blocks are
// the Snip records of the chosen store and selected channels, in index order, each with the unit
// its sort code gives (0 for a code below 0, the index's own code for the first and the last
// record); the PLX file's counts agree with its blocks. A sort of another size fails the block
// in words, with no PLX file left. Failed checks are only those the conversion states.

#include <algorithm>
#include <stdexcept>

#include "ConvertInput.h"
#include "FuzzSupport.h"
#include "PlxCounts.h"
#include "PlxFile.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/conversion/SortedUnits.h"
#include "formats/tdt/SortResultFile.h"
#include "formats/tdt/StoreCode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string tank = fuzz::ScratchFolder() + "/Tank";
    static const std::string block = tank + "/Block-1";
    fuzz::ResetFolder(tank);
    fuzz::ResetFolder(block);

    fuzz::InputReader input(data, size);
    const ConvertInput::Settings raw = input.Take<ConvertInput::Settings>();
    const uint32_t indexLength = input.Take<uint32_t>();
    const std::vector<uint8_t> index = input.TakeBytes(indexLength);
    const std::vector<uint8_t> sortBytes = input.Rest();
    const std::vector<TankIndexRecord> records = fuzz::IndexRecords(index);

    ConversionSettings settings = ConvertInput::MakeSettings(raw, records);
    settings.BlockPath = fuzz::ToWx(block);
    settings.TsqPath = fuzz::ToWx(block + "/Tank_Block-1.tsq");
    settings.TevPath = fuzz::ToWx(block + "/Tank_Block-1.tev");
    settings.PlxPath = fuzz::ToWx(tank + "/Block-1.plx");
    settings.SortName = "sort-1";
    fuzz::WriteFile(block + "/Tank_Block-1.tsq", index);
    fuzz::WriteFile(block + "/Tank_Block-1.tev", std::vector<uint8_t>{});
    const std::string storeBytes = StoreCodeBytes(settings.SpikeStore.Code);
    const wxString store = StoreCodeToText(settings.SpikeStore.Code);
    // The sort file is written only for a store named in letters, digits and the like, so that
    // its path means the same to this target and to the conversion whatever the locale; the
    // block of another store has no sort and must fail as one without it.
    const bool storeNamesAFile = !storeBytes.empty() && storeBytes != "." && storeBytes != ".." &&
                                 std::all_of(storeBytes.begin(), storeBytes.end(), [](char c) {
                                     return c > ' ' && c < 0x7F && c != '/' && c != '\\';
                                 });
    if (storeNamesAFile) {
        fuzz::ResetFolder(block + "/sort");
        fuzz::ResetFolder(block + "/sort/sort-1");
        fuzz::WriteFile(SortResultPath(settings.BlockPath, settings.SortName, store).utf8_string(),
                        sortBytes);
    }

    fuzz::CheckedProgress progress;
    const ConversionResult result = ConvertBlock(settings, progress);
    fuzz::RequireKnownChecks(fuzz::kConversionChecks, {kConvertBlockFunction, "GetNPer"});

    SortResult sort;
    wxString reason;
    const bool fits = storeNamesAFile && ParseSortResult(sortBytes, records.size(), sort, reason);
    if (settings.SpikeStore.Code != 0 && !fits) {
        FUZZ_REQUIRE(!result.Completed, "a block converted with a sort made for another index");
        FUZZ_REQUIRE(!result.Failure.empty(), "a failure without words");
        FUZZ_REQUIRE(fuzz::FolderEntries(tank) == std::vector<std::string>{"Block-1"},
                     "a file left beside the block of a failed conversion");
        return 0;
    }
    if (!result.Completed && result.Failure.EndsWith("; no PLX file was written")) {
        // A block without what was chosen (its spike store, the ticked channels) fails first.
        FUZZ_REQUIRE(fuzz::FolderEntries(tank) == std::vector<std::string>{"Block-1"},
                     "a file left beside a block without what was chosen");
        return 0;
    }
    FUZZ_REQUIRE(result.Completed, result.Failure.ToStdString());

    testkit::PlxFile plx;
    try {
        plx = testkit::PlxFile::Parse(fuzz::ReadFile(tank + "/Block-1.plx"));
    } catch (const std::exception& error) {
        fuzz::Broken("the PLX file does not parse back", error.what());
    }
    fuzz::CheckPlxCounts(plx, settings);

    std::vector<std::pair<uint16_t, uint16_t>> expectedSpikes;
    for (size_t i = 0; i < records.size(); ++i) {
        const TankIndexRecord& record = records[i];
        if (record.Type == Snip && settings.SpikeStore.Code != 0 &&
            static_cast<uint32_t>(record.Code) == settings.SpikeStore.Code &&
            ConvertInput::ChannelSelected(settings, record.Channel)) {
            expectedSpikes.emplace_back(record.Channel,
                                        UnitOfSortCode(SortCodeOfRecord(sort, i, record.SortCode)));
        }
    }
    std::vector<std::pair<uint16_t, uint16_t>> spikes;
    for (const testkit::PlxBlock* spike : plx.SpikeBlocks()) {
        spikes.emplace_back(static_cast<uint16_t>(spike->Header.Channel),
                            static_cast<uint16_t>(spike->Header.Unit));
    }
    FUZZ_REQUIRE(spikes == expectedSpikes, "spike units are not the sort's");
    return 0;
}
