#pragma once

#include <bitset>
#include <cstdint>

#include "engine/conversion/ConversionSettings.h"
#include "formats/tdt/TankIndexRecord.h"

// Decides which stream and snippet records belong to the export; both passes use the same tests.
// Strobe records are the event channels' (EventChannels).
class RecordAcceptance {
public:
    explicit RecordAcceptance(const ConversionSettings& settings);

    // The two choices: a store code of 0 means the kind is not exported.
    bool SpikesChosen() const { return m_spikeCode != 0; }
    bool ContinuousChosen() const { return m_lfpCode != 0; }

    // Stream and snippet records are the ones these tests judge; the tests pass over those the
    // export does not take.
    static bool IsExportType(int32_t type) { return type == Stream || type == Snip; }

    // Channel test first, then the store test.
    bool Accepts(const TankIndexRecord& record) const;

    // Without ConvertAllBlocks a channel passes only when its selection entry is true; a channel
    // with no entry does not pass.
    bool PassesChannelTest(uint16_t channel) const;

private:
    bool m_allChannels;
    std::bitset<65536> m_selected; // the selection, looked up once per stream or snippet record
    uint32_t m_spikeCode;
    uint32_t m_lfpCode;
};
