#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/RecordAcceptance.h"
#include "engine/conversion/SampleConversion.h"
#include "engine/conversion/SevStoreFiles.h"
#include "engine/conversion/StoreChoiceCheck.h"
#include "formats/tdt/TankIndexRecord.h"

class BlockSummary;
class CheckedOutput;
class ClippedSamples;
class FileSystem;
class ProgressPacer;
class SevChannelReader;

// Samples of a continuous data block made from a .sev file where the index has no records for
// it: what a .tev stream record holds, so every reader of these PLX files sees the blocks it
// knows; fewer where they would be more than kContinuousBlockBytes of the file.
constexpr uint32_t kSevBlockSamples = 256;

// The samples of each continuous data block of a .sev file's format: at most kSevBlockSamples and
// kContinuousBlockBytes of the file (128 of float64 or int64).
uint32_t SevBlockSamples(uint8_t format);

// Exports the chosen stream store when its samples lie in .sev files of the block: the store has
// such files, or its index records carry the unique channel files flag. Its records are then
// this writer's, never read from the .tev.
//
// Where the index has records of the store, each becomes continuous data blocks of at most
// kContinuousBlockBytes of the files, the first at the record's time and each other at its first
// sample's (the record's time plus the sample's index over the record's rate), the samples read
// from its channel's files at its DataOffset (bytes from the start of the first segment, header
// counted, the later segments' samples following on). Where it has none, the files are cut into
// blocks of SevBlockSamples at the times their sample numbers give: the block's start plus
// (number - 1) over the rate, a logged gap starting a new block.
//
// Both passes of the conversion go through it, so the header's counts are those of the blocks.
class SevStreamWriter {
public:
    // The samples it clips are counted in `clipped`.
    SevStreamWriter(const ConversionSettings& settings, FileSystem& files, ClippedSamples& clipped);
    ~SevStreamWriter();
    SevStreamWriter(const SevStreamWriter&) = delete;
    SevStreamWriter& operator=(const SevStreamWriter&) = delete;

    bool TakesRecord(const TankIndexRecord& record) const {
        return m_code != 0 && record.Code == m_code &&
               (IsChannelFileStream(record.Type) || (record.Type == Stream && m_store != nullptr));
    }

    // Pass 1: a record TakesRecord took; then, after the last record, the store's files where
    // no record named the store.
    void Count(const TankIndexRecord& record, BlockSummary& summary);
    void CountUnindexed(BlockSummary& summary);

    // Pass 2, the same way; false when the output refused a write. The second form tells the
    // pacer, block by block, base plus BytesDone(), and at its end, where there were samples to
    // read, base plus BytesToRead(): it comes last, when every one of them has been read.
    bool Write(const TankIndexRecord& record, double startTime, CheckedOutput& out);
    bool WriteUnindexed(CheckedOutput& out, ProgressPacer& pacer, uint64_t base);

    // The bytes of samples the selected channels' files hold, known before pass 1: the .sev
    // files' share of the gauge's total.
    uint64_t BytesToRead() const { return m_bytesToRead; }
    // The part of BytesToRead() that the samples read so far stand for. Pass 2 reads the
    // samples pass 1 counted, which are fewer than the files hold where the index names part
    // of them (or more, where its records overlap): read in that proportion, the share grows
    // with every block and is full exactly when the last counted sample is read.
    uint64_t BytesDone() const;
    // The ticks of the latest data block written so far; the lowest int64 before the first.
    int64_t LatestTicks() const { return m_latestTicks; }

    // What the block's report names: unreadable files and samples that are missing, one line
    // each.
    std::vector<wxString> Problems() const;
    // The first read of a .sev file that failed during pass 2; its samples were written as 0.
    const Result& ReadFailure() const { return m_readFailure; }

    // After pass 1: what the block's .sev files hold of the store, for the check that the
    // block holds what was chosen. Not one sample can be read where its records on the chosen
    // channels all lie in .sev files that are missing or cannot be read.
    ChannelFileStore FilesHeld() const;

private:
    struct Extent {
        const SevChannelFiles* Channel = nullptr;
        uint64_t FirstSample = 0;
        uint32_t Count = 0;
        uint64_t Wanted = 0;
    };
    Extent ExtentOf(const TankIndexRecord& record) const;
    template <typename EachBlock> void ForEachUnindexedBlock(EachBlock each) const;
    // The extent's samples as counts, their clipped ones counted.
    const int16_t* Load(uint16_t channel, const Extent& extent);
    bool PutBlock(uint16_t channel, int64_t ticks, const int16_t* counts, uint32_t count,
                  CheckedOutput& out);
    SevChannelReader& ReaderFor(uint16_t channel, const SevChannelFiles& files);

    FileSystem& m_files;
    ClippedSamples& m_clipped;
    double m_ticksPerSecond;
    int64_t m_latestTicks;
    int32_t m_code;
    RecordAcceptance m_acceptance;
    StreamCountScale m_streamCounts; // as for the .tev
    SevBlockFiles m_found;
    const SevStoreFiles* m_store = nullptr;
    std::string m_storeName;
    bool m_sawRecords = false;
    std::map<uint16_t, uint64_t> m_missingChannelRecords;
    uint64_t m_recordsWithFiles = 0; // chosen records whose channel has .sev files
    uint64_t m_recordsOutside = 0;   // records pointing past the end of their channel's files
    uint64_t m_recordsCut = 0;       // records the files hold only in part
    std::map<uint16_t, std::unique_ptr<SevChannelReader>> m_readers;
    std::vector<unsigned char> m_raw;
    std::vector<int16_t> m_counts;
    Result m_readFailure;
    uint64_t m_bytesToRead = 0;
    uint64_t m_bytesCounted = 0; // in pass 1: what pass 2 reads
    uint64_t m_bytesRead = 0;
};
