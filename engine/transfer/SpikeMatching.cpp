/*
 * Pairs the spike data blocks of a sorted PLX file with the Snip records of a block's index and
 * checks that their times agree. ReadPlxSpikeFile reads the PLX headers once to learn the tick
 * rate, the spike source and the SnipSelection, and whether any spike block exists. FindBlockStart
 * then scans the index for the time the ticks count from. During the pass, SpikeReader yields only
 * the spike blocks, and TimeCheck turns each paired record's time into ticks from that start.
 * TickDifference compares those ticks with the spike's own 48-bit ticks, and TimeCheck counts the
 * pairs more than one tick apart.
 */
#include "engine/transfer/SpikeMatching.h"

#include "formats/plx/PlxHeaders.h"

#include <cmath>
#include <limits>

namespace {
// The width of a data block's tick count; TickDifference works modulo 2^48 so that times written
// as their low 48 bits still compare.
constexpr int64_t kTickBits = 48;
constexpr size_t kStartChunkRecords = 256; // the marks come first: a small read finds the start
} // namespace

// One flag per possible channel, 0 to 65535, so that Pairs can look up a record's channel directly
// instead of searching a list.
SnipSelection::SnipSelection(uint32_t store, const std::vector<int32_t>& channels)
    : m_everyStore(false), m_store(store), m_channels(65536) {
    for (const int32_t channel : channels) {
        // Channels outside 0..65535 are dropped, and a repeated one is counted once: the channels
        // {1, 1, -1, 3} give a count of 2.
        if (channel >= 0 && channel <= 65535 && !m_channels[static_cast<size_t>(channel)]) {
            m_channels[static_cast<size_t>(channel)] = true;
            ++m_channelCount;
        }
    }
}

// Returns true even when the headers are cut short; the caller tells that case apart by
// HeadersWhole, which leaves Source empty and Selection pairing every Snip record.
bool ReadPlxSpikeFile(File& plxFile, PlxSpikeFile& spikeFile, Result& failure) {
    PlxBlockWalker walker(plxFile);
    spikeFile.HeadersWhole = walker.ReadHeaders();
    if (spikeFile.HeadersWhole) {
        const PL_FileHeader& header = walker.FileHeader();
        spikeFile.TimestampRate = header.TimestampRate;
        spikeFile.Source = FindPlxSpikeSource(header);
        // Without a source the default selection stays, which pairs every Snip record of every
        // store.
        if (spikeFile.Source) {
            spikeFile.Selection =
                SnipSelection(SpikeSourceStore(*spikeFile.Source), walker.SpikeChannels());
        }
        PL_DataBlockHeader block;
        // Stops at the first spike block, so a file with spikes is read only that far; a file
        // without any is walked to its end.
        while (!spikeFile.HasSpikes && walker.Next(block)) {
            spikeFile.HasSpikes = block.BlockType == PlxSpikeBlock;
        }
    }
    failure = walker.Failure();
    return !walker.ReadFailed();
}

bool FindBlockStart(File& indexFile, const PlxSpikeFile& spikeFile, double& start,
                    Result& failure) {
    IndexReader reader(indexFile, kStartChunkRecords);
    bool paired = false;
    double earliest = 0;
    TankIndexRecord record;
    start = 0;
    // A Mark ends the scan at once, wherever it lies, and the read so far counts as a success.
    while (reader.Next(record)) {
        if (record.Type == Mark) {
            start = record.TimeStamp;
            failure = Result();
            return true;
        }
        // The NaN check keeps a NaN time from becoming the first earliest, because a NaN would
        // then never compare as larger and would stay as the earliest value.
        if (spikeFile.Selection.Pairs(record) && !std::isnan(record.TimeStamp) &&
            (!paired || record.TimeStamp < earliest)) {
            earliest = record.TimeStamp;
            paired = true;
        }
    }
    failure = reader.Failure();
    // On a failed read, start stays 0 even if paired records were seen.
    if (reader.ReadFailed()) {
        return false;
    }
    if (paired) {
        // Without a Mark, and with no paired record either, start keeps the 0 set above.
        start = spikeFile.Source ? SpikeSourceStartBefore(*spikeFile.Source, earliest) : earliest;
    }
    return true;
}

int64_t TickDifference(const PL_DataBlockHeader& spike, int64_t expectedTicks) {
    // Joins the high and low words into one tick count; the modulo below keeps only its low 48
    // bits.
    const uint64_t ticks = (static_cast<uint64_t>(spike.TimeStampHigh) << 32) | spike.TimeStampLow;
    // Modulo 2^48, then read as signed: the nearest difference either way.
    const uint64_t difference =
        (ticks - static_cast<uint64_t>(expectedTicks)) & ((uint64_t{1} << kTickBits) - 1);
    // Differences at or above 2^47 are read as negative. With expected 10 and a spike at -2,
    // stored as 2^48-2, the masked difference is 2^48-12, so the result is -12. A spike at 11
    // gives 1.
    const uint64_t half = uint64_t{1} << (kTickBits - 1);
    return difference >= half ? static_cast<int64_t>(difference) - (int64_t{1} << kTickBits)
                              : static_cast<int64_t>(difference);
}

// The walker is placed past the headers here, so the first Next reads the first data block.
SpikeReader::SpikeReader(File& plxFile) : m_walker(plxFile) {
    m_walker.ReadHeaders();
}

// Skips every block that is not a spike; false at the end or on a failed read, which the caller
// tells apart with ReadFailed.
bool SpikeReader::Next(PL_DataBlockHeader& spike) {
    while (m_walker.Next(spike)) {
        if (spike.BlockType == PlxSpikeBlock) {
            return true;
        }
    }
    return false;
}

bool TimeCheck::Agree(const TankIndexRecord& record, const PL_DataBlockHeader& spike,
                      uint64_t ordinal) {
    // The ticks the record's time should have, counted from m_start at m_rate.
    const int64_t expected = TickCount(record.TimeStamp, m_start, m_rate);
    const int64_t difference = TickDifference(spike, expected);
    // A tolerance of one tick either way: differences of -1, 0 and 1 agree, but 2 does not.
    if (difference >= -1 && difference <= 1) {
        return true;
    }
    // The post-increment counts every mismatch but records the details only while the count was 0,
    // so only the first mismatch is recorded.
    if (m_mismatches.Count++ == 0) {
        m_mismatches.FirstSpike = ordinal;
        m_mismatches.FirstChannel = record.Channel;
        m_mismatches.FirstBlockSeconds = record.TimeStamp - m_start;
        // The spike's own ticks are the expected ticks plus the difference. For example, expected
        // 40000, difference 5 and rate 40000 give 1.000125 s since the start.
        m_mismatches.FirstPlxSeconds =
            (static_cast<double>(expected) + static_cast<double>(difference)) / m_rate;
    }
    return false;
}
