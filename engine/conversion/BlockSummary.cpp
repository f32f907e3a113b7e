#include "engine/conversion/BlockSummary.h"

#include <cmath>
#include <iterator>
#include <limits>

#include "formats/tdt/SampleFormat.h"

namespace {
// Counts are int32 fields; a block large enough to pass their range keeps the largest value
// rather than wrapping to a negative one.
void AddCount(int32_t& field, uint64_t amount) {
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    const uint64_t current = field > 0 ? static_cast<uint64_t>(field) : 0;
    const uint64_t sum = amount > kMax - current ? kMax : current + amount;
    field = static_cast<int32_t>(sum);
}
} // namespace

void BlockSummary::AddTime(double timeStamp) {
    if (std::isnan(timeStamp)) {
        return;
    }
    if (!m_hasAcceptedTime || timeStamp < m_earliest) {
        m_earliest = timeStamp;
    }
    if (!m_hasAcceptedTime || timeStamp > m_latest) {
        m_latest = timeStamp;
    }
    m_hasAcceptedTime = true;
}

void BlockSummary::AddAccepted(const TankIndexRecord& record, bool includeWaveforms) {
    AddTime(record.TimeStamp);
    switch (record.Type) {
    case Stream:
        AddContinuousBlock(record.Channel,
                           static_cast<uint64_t>(GetNPer(record.DataFormat)) *
                               EventWordCount(record),
                           std::numeric_limits<double>::quiet_NaN()); // its time is counted
        break;
    case Snip:
        m_waveformLength = static_cast<int32_t>(BlockSampleCount(EventWordCount(record)));
        if (record.Channel >= 1 && record.Channel <= kPlxMaxCountedSpikeChannel &&
            record.SortCode <= kPlxMaxCountedUnit) {
            AddCount(m_header.SpikeCounts[record.Channel][record.SortCode], 1);
            if (includeWaveforms) {
                AddCount(m_header.WaveformCounts[record.Channel][record.SortCode], 1);
            }
        }
        if (record.SortCode >= 8 || !(m_knownUnits[record.Channel] & (1u << record.SortCode))) {
            if (record.SortCode < 8) {
                m_knownUnits[record.Channel] |= static_cast<uint8_t>(1u << record.SortCode);
            }
            m_spikeUnits[record.Channel].insert(record.SortCode);
        }
        break;
    default:
        break;
    }
}

void BlockSummary::CountEvents(int channel, uint64_t events) {
    if (channel >= 0 && channel < static_cast<int>(std::size(m_header.EventCounts))) {
        AddCount(m_header.EventCounts[channel], events);
    }
}

void BlockSummary::AddContinuousBlock(uint16_t channel, uint64_t samples, double timeStamp) {
    AddTime(timeStamp);
    if (channel >= 1 && channel <= kPlxMaxCountedContinuousChannel) {
        AddCount(m_header.EventCounts[kPlxContinuousCountBase - 1 + channel],
                 BlockSampleCount(samples));
    }
    if (!m_knownContinuous[channel]) {
        m_knownContinuous[channel] = true;
        m_continuousChannels.insert(channel);
    }
}

void BlockSummary::AddMark(const TankIndexRecord& record) {
    if (!m_hasMark) {
        m_firstMark = record.TimeStamp;
        m_hasMark = true;
    }
    m_lastMark = record.TimeStamp;
}

double BlockSummary::StartTime() const {
    if (m_hasMark) {
        return m_firstMark;
    }
    return m_hasAcceptedTime ? m_earliest : 0.0;
}

double BlockSummary::EndTime() const {
    if (m_hasMark) {
        return m_lastMark;
    }
    return m_hasAcceptedTime ? m_latest : 0.0;
}
