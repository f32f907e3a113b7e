#pragma once

#include <bitset>
#include <cstdint>

#include "engine/conversion/ConversionSettings.h"
#include "formats/tdt/TankIndexRecord.h"

// Decides which index records belong to the export; both passes use the same tests.
class RecordAcceptance {
public:
    explicit RecordAcceptance(const ConversionSettings& settings);

    // The three choices: a store code of 0 means the kind is not exported.
    bool SpikesChosen() const { return m_spikeCode != 0; }
    bool EventsChosen() const { return m_eventCode != 0; }
    bool ContinuousChosen() const { return m_lfpCode != 0; }

    // Strobe, stream and snippet records are the ones an export can take; the tests pass over
    // those it does not take, while every other type is simply not exported.
    static bool IsExportType(int32_t type) {
        return type == StrobeOn || type == StrobeOff || type == Stream || type == Snip;
    }

    // Channel test first (stream and snippet records only), then the store test.
    bool Accepts(const TankIndexRecord& record) const;

    // Without ConvertAllBlocks a channel passes only when its selection entry is true; a channel
    // with no entry does not pass.
    bool PassesChannelTest(uint16_t channel) const;

private:
    bool m_allChannels;
    std::bitset<65536> m_selected; // the selection, looked up once per stream or snippet record
    uint32_t m_spikeCode;
    uint32_t m_eventCode;
    uint32_t m_lfpCode;
};
