#pragma once

#include <cstdint>
#include <vector>

#include "converter/ConversionSettings.h"
#include "converter/SampleConversion.h"
#include "tank/TankIndexRecord.h"

class CheckedOutput;
class DataFileReader;

// Writes one PLX data block per accepted index record, fetching the record's samples from the
// data file and scaling them to A/D counts. The sample buffers are made once and grow only when
// a record needs more, so a record costs no allocation.
class DataBlockWriter {
public:
    DataBlockWriter(const ConversionSettings& settings, double startTime, DataFileReader& data,
                    CheckedOutput& out);

    // Each returns false when the output refused a write: the block cannot be completed.
    bool WriteEvent(const TankIndexRecord& record);
    bool WriteContinuous(const TankIndexRecord& record);
    bool WriteSpike(const TankIndexRecord& record);

private:
    // Reads count samples of sampleBytes each into the raw buffer; samples that cannot be read
    // are zero, never what an earlier record left there.
    void FetchSamples(const TankIndexRecord& record, uint32_t count, uint32_t sampleBytes);
    bool PutSamples(uint32_t count);
    // Converts the raw buffer's narrow integer samples through a table of every value's count,
    // made at the first use.
    template <typename Bits>
    void LookUp(std::vector<int16_t>& table, SampleType type, uint32_t count);

    double m_startTime;
    double m_scaleFactor;
    bool m_includeWaveforms;
    CountScale m_toCounts;
    DataFileReader& m_data;
    CheckedOutput& m_out;
    std::vector<unsigned char> m_raw;
    std::vector<int16_t> m_counts;
    std::vector<int16_t> m_int16Table;
    std::vector<int16_t> m_int8Table;
};
