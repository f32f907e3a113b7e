/*
 * Copies the channel selection into a bitset. A stream or snippet record is then accepted only
 * when its channel passes and its code equals that kind's chosen store code, which must be
 * nonzero.
 */
#include "engine/conversion/RecordAcceptance.h"

RecordAcceptance::RecordAcceptance(const ConversionSettings& settings)
    : m_allChannels(settings.ConvertAllBlocks), m_spikeCode(settings.SpikeStore.Code),
      m_lfpCode(settings.LfpStore.Code) {
    for (const auto& [channel, selected] : settings.ChannelSelection) {
        m_selected[channel] = selected;
    }
}

bool RecordAcceptance::PassesChannelTest(uint16_t channel) const {
    // A uint16_t channel always indexes within the 65536-bit set.
    return m_allChannels || m_selected[channel];
}

bool RecordAcceptance::Accepts(const TankIndexRecord& record) const {
    const auto code = static_cast<uint32_t>(record.Code);
    switch (record.Type) {
    case Stream:
        return PassesChannelTest(record.Channel) && ContinuousChosen() && code == m_lfpCode;
    case Snip:
        return PassesChannelTest(record.Channel) && SpikesChosen() && code == m_spikeCode;
    default:
        return false;
    }
}
