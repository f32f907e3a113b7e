#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "formats/plx/PlxRecords.h"
#include "formats/tdt/TankIndexRecord.h"

// A PLX data block announces its sample count in a signed 16-bit field, so an event longer than
// this is cut to it, in the counts of the header as in the block itself.
constexpr uint32_t kMaxBlockSamples = 32767;

inline uint32_t BlockSampleCount(uint64_t samples) {
    return samples < kMaxBlockSamples ? static_cast<uint32_t>(samples) : kMaxBlockSamples;
}

// A continuous data block holds the samples of at most this many bytes of the data file, as
// readers of PLX files expect: a longer stream record becomes consecutive blocks.
constexpr uint32_t kContinuousBlockBytes = 1024;

// Cuts a stream record's count samples of sampleBytes each into its continuous blocks, calling
// each(first, samples, later) for them in order: `later` is the seconds its first sample lies
// after the record's time at the record's rate (0 for every block where the rate is none). Stops
// at the first block `each` refuses, and says whether all were taken.
template <typename EachBlock>
bool ForEachContinuousBlock(uint32_t count, uint32_t sampleBytes, double rate, EachBlock each) {
    const uint32_t perBlock = kContinuousBlockBytes / sampleBytes;
    const bool timed = std::isfinite(rate) && rate > 0.0;
    for (uint32_t first = 0; first < count; first += perBlock) {
        const double later = timed && first > 0 ? first / rate : 0.0;
        if (!each(first, std::min(perBlock, count - first), later)) {
            return false;
        }
    }
    return true;
}

// What the first pass over the index learns of a block: everything the PLX headers state.
// Memory stays small whatever the number of records: sets of channels and units, fixed count
// arrays and a few times.
class BlockSummary {
public:
    // A record that passed the acceptance tests (strobe, stream or snippet). A strobe counts
    // towards the block's first and last time only: its channel is known once every store's
    // first record is (CountEvents).
    void AddAccepted(const TankIndexRecord& record, bool includeWaveforms);
    // The events of an event channel.
    void CountEvents(int channel, uint64_t events);
    void AddMark(const TankIndexRecord& record);
    // One continuous data block of the channel, of this many samples (cut to a block's limit);
    // its time counts towards the block's first and last unless it is not a number.
    void AddContinuousBlock(uint16_t channel, uint64_t samples, double timeStamp);

    // The first and last Mark when the block has one; otherwise the earliest and latest
    // accepted record, or 0 when nothing was accepted. Microseconds since 1970 do not fit the
    // 48-bit ticks of a data block, so a block without marks must not start at 0.
    double StartTime() const;
    double EndTime() const;

    // The file header with the counts accumulated so far; the rest is zero until it is completed.
    PL_FileHeader& Header() { return m_header; }
    const PL_FileHeader& Header() const { return m_header; }

    // Spike channel → the sort codes met on it (sort code 0 and codes above 4 included).
    const std::map<uint16_t, std::set<uint16_t>>& SpikeUnits() const { return m_spikeUnits; }
    const std::set<uint16_t>& ContinuousChannels() const { return m_continuousChannels; }

    // Samples of the last accepted snippet; 0 when there is none.
    int32_t WaveformLength() const { return m_waveformLength; }

private:
    void AddTime(double timeStamp);

    PL_FileHeader m_header{};
    std::map<uint16_t, std::set<uint16_t>> m_spikeUnits;
    std::set<uint16_t> m_continuousChannels;
    // What the sets already hold, for a lookup without a tree walk on every record: per channel
    // a bit for each of the sort codes 0 to 7, and a bit per continuous channel.
    std::vector<uint8_t> m_knownUnits = std::vector<uint8_t>(65536);
    std::vector<bool> m_knownContinuous = std::vector<bool>(65536);
    int32_t m_waveformLength = 0;
    bool m_hasMark = false;
    double m_firstMark = 0;
    double m_lastMark = 0;
    bool m_hasAcceptedTime = false;
    double m_earliest = 0;
    double m_latest = 0;
};
