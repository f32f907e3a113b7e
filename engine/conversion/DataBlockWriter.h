#pragma once

#include "base/FailedCheck.h"

#include <cstdint>
#include <vector>

#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/SampleConversion.h"
#include "formats/tdt/TankIndexRecord.h"

class CheckedOutput;
class ClippedSamples;
class DataFileReader;

// Writes one PLX data block per accepted index record (a stream record of more than
// kContinuousBlockBytes, consecutive blocks), scaling the record's samples to A/D counts straight
// from the data file's read window and counting those that were clipped. The buffers are made
// once and grow only when a record needs more, so a record costs no allocation. Each record has
// been through the block's summary first, which reported its unsupported sample format.
class DataBlockWriter {
public:
    DataBlockWriter(const ConversionSettings& settings, double startTime, DataFileReader& data,
                    CheckedOutput& out, ClippedSamples& clipped);

    // Each returns false when the output refused a write: the block cannot be completed.
    // A strobe record's event on the channel, with the unit given.
    bool WriteEvent(const TankIndexRecord& record, int16_t channel, int16_t unit);
    bool WriteContinuous(const TankIndexRecord& record);
    bool WriteSpike(const TankIndexRecord& record);

    // The ticks of the latest data block written so far; the lowest int64 before the first.
    int64_t LatestTicks() const { return m_latestTicks; }

private:
    // The record's count samples of sampleBytes each, seen in place in the data file's window
    // when they all arrived; otherwise copied to the raw buffer, where samples that cannot be
    // read are zero, never what an earlier record left there.
    // The checks fail under the kind of samples fetched: the seek's and the read's.
    struct SampleChecks {
        FailedCheckId Found;
        FailedCheckId Read;
    };
    const unsigned char* FetchSamples(const TankIndexRecord& record, uint32_t count,
                                      uint32_t sampleBytes, SampleChecks checks);
    bool PutSamples(uint32_t count);
    // The ticks of a data block `later` seconds after the record's time, noted as the latest.
    int64_t Ticks(double timeStamp, double later = 0.0);

    double m_startTime;
    double m_ticksPerSecond;
    int64_t m_latestTicks;
    bool m_includeWaveforms;
    CountScale m_toCounts; // spike waveforms
    StreamCountScale m_streamCounts;
    DataFileReader& m_data;
    CheckedOutput& m_out;
    ClippedSamples& m_clipped;
    std::vector<unsigned char> m_raw;
    std::vector<int16_t> m_counts;
};
