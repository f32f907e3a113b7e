/*
 * Turns accepted index records into PLX data blocks. An event record becomes one header, a spike
 * record a header and optionally its float32 waveform, and a stream record one or more continuous
 * blocks. Samples are taken from the data file's read window, converted to 16-bit counts in
 * m_counts with clipped samples tallied, then written through CheckedOutput. Every block time goes
 * through Ticks, which also keeps the latest tick for the range warning. A failed read is reported
 * as a failed check, and zeros stand in for the missing samples, so the block is still written.
 */
#include "engine/conversion/DataBlockWriter.h"

#include <cstring>
#include <limits>

#include "base/FailedCheck.h"
#include "engine/conversion/BlockSummary.h"
#include "engine/conversion/CheckedOutput.h"
#include "engine/conversion/PlxRangeWarnings.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/DataFileReader.h"
#include "formats/tdt/SampleFormat.h"

namespace {
// The fixed limit of the original spike buffer; longer waveforms are still written whole, but
// they are reported.
constexpr int16_t kSpikeBufferSamples = 256;
} // namespace

// m_latestTicks starts at the lowest int64, so the first Ticks call replaces it; m_counts starts
// with kContinuousBlockBytes elements.
DataBlockWriter::DataBlockWriter(const ConversionSettings& settings, double startTime,
                                 DataFileReader& data, CheckedOutput& out, ClippedSamples& clipped)
    : m_startTime(startTime), m_ticksPerSecond(settings.TimestampRate),
      m_latestTicks(std::numeric_limits<int64_t>::min()),
      m_includeWaveforms(settings.IncludeWaveforms),
      m_toCounts(settings.AdcBits, settings.MaxPreampMillivolts),
      m_streamCounts(settings.AdcBits, settings.MaxPreampMillivolts, settings.ScaleFactor),
      m_data(data), m_out(out), m_clipped(clipped), m_counts(kContinuousBlockBytes) {}

int64_t DataBlockWriter::Ticks(double timeStamp, double later) {
    const int64_t ticks = TickCount(timeStamp, m_startTime, m_ticksPerSecond, later);
    m_latestTicks = std::max(m_latestTicks, ticks);
    return ticks;
}

// Writes the first count converted samples held in m_counts.
bool DataBlockWriter::PutSamples(uint32_t count) {
    return m_out.PutSamples(m_counts.data(), count);
}

const unsigned char* DataBlockWriter::FetchSamples(const TankIndexRecord& record, uint32_t count,
                                                   uint32_t sampleBytes, SampleChecks checks) {
    // The product is taken in size_t, so a large count times the sample width is not computed in
    // 32 bits; for example, 1,000 samples of 2 bytes is 2,000 bytes.
    const size_t bytes = static_cast<size_t>(count) * sampleBytes;
    // Grown here so the caller's conversion into m_counts has room for count samples.
    if (m_counts.size() < count) {
        m_counts.resize(count);
    }
    const DataFileReader::View view = m_data.ViewAt(record.DataOffset, bytes);
    // A failed seek and a short read report different checks; either way the fallback below
    // supplies the full byte count.
    if (view.SeekFailed) {
        REPORT_FAILED_CHECK(kConvertBlockFunction, checks.Found);
    } else if (view.Bytes != bytes) {
        REPORT_FAILED_CHECK(kConvertBlockFunction, checks.Read);
    } else {
        return view.Data;
    }
    if (m_raw.size() < bytes) {
        m_raw.resize(bytes);
    }
    // A sample that arrived only in part is as unreadable as one that did not arrive.
    const size_t whole = view.SeekFailed ? 0 : view.Bytes / sampleBytes * sampleBytes;
    // For example, if 10 of 16 bytes arrived for 4-byte samples, 8 are copied and the remaining 8
    // are zeroed.
    if (whole > 0) {
        std::memcpy(m_raw.data(), view.Data, whole);
    }
    std::memset(m_raw.data() + whole, 0, bytes - whole);
    return m_raw.data();
}

bool DataBlockWriter::WriteEvent(const TankIndexRecord& record, int16_t channel, int16_t unit) {
    // An event block carries a time but no samples.
    const PL_DataBlockHeader header = MakeEventBlockHeader(channel, unit, Ticks(record.TimeStamp));
    return m_out.PutRecord(header, FailedCheckId::DataBlockHeaderWritten);
}

bool DataBlockWriter::WriteContinuous(const TankIndexRecord& record) {
    // The first pass reported an unsupported format of this very record through GetNPer.
    const int32_t perWord = SamplesPerWord(record.DataFormat);
    const uint32_t words = EventWordCount(record);
    // For example, 2 samples per word and 100 words gives 200 samples; the product is taken in 64
    // bits before BlockSampleCount narrows it.
    const uint32_t count = BlockSampleCount(static_cast<uint64_t>(perWord) * words);
    // A record with no samples still gets one empty continuous block at its time.
    if (count == 0) {
        return m_out.PutRecord(
            MakeContinuousBlockHeader(record.Channel, Ticks(record.TimeStamp), 0),
            FailedCheckId::DataBlockHeaderWritten);
    }
    // Bytes per sample follow from samples per 4-byte word: 1 per word is 4 bytes, 2 is 2 bytes, 4
    // is 1 byte.
    const auto sampleBytes = static_cast<uint32_t>(4 / perWord);
    const unsigned char* raw =
        FetchSamples(record, count, sampleBytes,
                     {FailedCheckId::ContinuousSamplesFound, FailedCheckId::ContinuousSamplesRead});
    const SampleType types[] = {SampleType::Float32, SampleType::Int32, SampleType::Int16,
                                SampleType::Int8};
    // The table's order ties formats 0 to 3 to float32, int32, int16 and int8.
    const SampleType type = types[record.DataFormat]; // samples to convert: format 0 to 3
    // The whole record is converted once, then cut into blocks below.
    m_clipped.Add(ClippedSamples::Store::Stream, record.Channel, count,
                  m_streamCounts.Convert(raw, type, count, m_counts.data()));

    // ForEachContinuousBlock passes each piece's first sample, length and offset in seconds from
    // the record's time; each piece gets its own header and timestamp.
    return ForEachContinuousBlock(
        count, sampleBytes, record.Frequency, [&](uint32_t first, uint32_t samples, double later) {
            const PL_DataBlockHeader header =
                MakeContinuousBlockHeader(record.Channel, Ticks(record.TimeStamp, later), samples);
            return m_out.PutRecord(header, FailedCheckId::DataBlockHeaderWritten) &&
                   m_out.PutSamples(m_counts.data() + first, samples);
        });
}

bool DataBlockWriter::WriteSpike(const TankIndexRecord& record) {
    // Without waveforms the count is 0, so the header declares no samples and nothing is fetched.
    const uint32_t count = m_includeWaveforms ? BlockSampleCount(EventWordCount(record)) : 0;

    const PL_DataBlockHeader header =
        MakeSpikeBlockHeader(record.Channel, static_cast<int16_t>(record.SortCode),
                             Ticks(record.TimeStamp), m_includeWaveforms, count);
    // Reported only; the waveform is still written in full.
    if (m_includeWaveforms && header.NumberOfWordsInWaveform > kSpikeBufferSamples) {
        REPORT_FAILED_CHECK(kConvertBlockFunction, FailedCheckId::SpikeWaveformFitsBuffer);
    }
    if (!m_out.PutRecord(header, FailedCheckId::DataBlockHeaderWritten)) {
        return false;
    }
    if (!m_includeWaveforms) {
        return true;
    }
    if (record.DataFormat != Float32Samples) {
        REPORT_FAILED_CHECK(kConvertBlockFunction,
                            FailedCheckId::SpikeWaveformIsFloat); // read as float32 all the same
    }
    // A waveform of no samples has nothing after its header.
    if (count == 0) {
        return true;
    }
    const unsigned char* raw =
        FetchSamples(record, count, sizeof(float),
                     {FailedCheckId::SpikeWaveformFound, FailedCheckId::SpikeWaveformRead});
    m_clipped.Add(ClippedSamples::Store::Spike, record.Channel, count,
                  m_toCounts.Convert(raw, SampleType::Float32, count, m_counts.data()));
    return PutSamples(count);
}
