#pragma once

// The settings part of the conversion target's input, shared with the seed maker. All zero bytes
// give the options dialog's defaults for the block: the first store of each kind, every channel
// of the index selected, waveforms included, scale 1000000, 16 bits, ±4 mV, "SortSpike2".

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "engine/conversion/BlockScan.h"
#include "engine/conversion/ConversionSettings.h"
#include "formats/tdt/TankIndexRecord.h"

namespace ConvertInput {

struct Settings {
    uint8_t Flags;          // bit 0: no waveforms; bit 1: every channel (ConvertAllBlocks)
    uint8_t SelectionMode;  // 0 the index's channels, 1 none, 2 channels 1..32 by ChannelMask
    uint8_t StoreChoice[3]; // spike, event, LFP: 0 first of its kind, 1 none, 2 RawCode
    uint8_t ScaleChoice;    // index into kScales, RawScale beyond it
    uint8_t AdcBitsChoice;  // index into kAdcBits, RawAdcBits beyond it
    uint8_t PreampChoice;   // index into kPreamps, RawPreamp beyond it
    uint8_t SorterChoice;   // index into kSorters, cycling
    uint8_t Unused[3];
    uint32_t RawCode;
    double RawScale;
    int32_t RawAdcBits;
    int32_t RawPreamp;
    uint32_t ChannelMask;
    uint32_t Reserved;
};
static_assert(sizeof(Settings) == 40);

inline constexpr double kScales[] = {1000000.0,
                                     1.0,
                                     0.0,
                                     -0.0,
                                     -1.0,
                                     1e-300,
                                     1e300,
                                     std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};
inline constexpr int32_t kAdcBits[] = {16,
                                       12,
                                       0,
                                       1,
                                       -1,
                                       31,
                                       32,
                                       63,
                                       64,
                                       1100,
                                       -1100,
                                       std::numeric_limits<int32_t>::max(),
                                       std::numeric_limits<int32_t>::min()};
inline constexpr int32_t kPreamps[] = {
    4, 1, 0, -4, 65536, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
inline const char* const kSorters[] = {"SortSpike2", "FindSpike",  "SortSpike", "BoxSort",
                                       "boxsort",    "SortSpike3", ""};

template <typename T, size_t N> T Pick(const T (&table)[N], uint8_t choice, T raw) {
    return choice < N ? table[choice] : raw;
}

inline StoreInfo ChooseStore(uint8_t choice, StoreKind kind, uint32_t rawCode,
                             const StoreCatalog& table) {
    switch (choice % 3) {
    case 0:
        return FirstStoreOfKind(table, kind);
    case 1:
        return StoreInfo{};
    default: {
        const StoreInfo* found = table.Find(rawCode);
        StoreInfo store = found != nullptr ? *found : StoreInfo{};
        store.Code = rawCode; // a code the block may not have at all
        return store;
    }
    }
}

inline ConversionSettings MakeSettings(const Settings& raw,
                                       const std::vector<TankIndexRecord>& records) {
    ConversionSettings settings;
    // The store table and channels as the options dialog's scan builds them.
    StoreCatalog table;
    for (const TankIndexRecord& record : records) {
        if (record.Code > 2) {
            table.Add(StoreInfo{record.Type, static_cast<uint32_t>(record.Code), record.DataFormat,
                                record.Frequency});
            if (record.Channel != 0 && (raw.SelectionMode % 3) == 0) {
                settings.ChannelSelection.try_emplace(record.Channel, true);
            }
        }
    }
    if (raw.SelectionMode % 3 == 2) {
        for (uint16_t channel = 1; channel <= 32; ++channel) {
            settings.ChannelSelection[channel] = (raw.ChannelMask >> (channel - 1)) & 1;
        }
    }
    settings.SpikeStore = ChooseStore(raw.StoreChoice[0], StoreKind::Spike, raw.RawCode, table);
    if (const StoreInfo events =
            ChooseStore(raw.StoreChoice[1], StoreKind::Event, raw.RawCode, table);
        events.Code != 0) {
        settings.EventStores = {events};
    }
    settings.LfpStore = ChooseStore(raw.StoreChoice[2], StoreKind::Lfp, raw.RawCode, table);
    settings.IncludeWaveforms = (raw.Flags & 1) == 0;
    settings.ConvertAllBlocks = (raw.Flags & 2) != 0;
    settings.ScaleFactor = Pick(kScales, raw.ScaleChoice, raw.RawScale);
    settings.AdcBits = Pick(kAdcBits, raw.AdcBitsChoice, raw.RawAdcBits);
    settings.MaxPreampMillivolts = Pick(kPreamps, raw.PreampChoice, raw.RawPreamp);
    settings.SpikeSorter = kSorters[raw.SorterChoice % std::size(kSorters)];
    return settings;
}

// The channel test as a user reads the settings: every channel when ConvertAllBlocks is set,
// otherwise those whose selection entry is true.
inline bool ChannelSelected(const ConversionSettings& settings, uint16_t channel) {
    if (settings.ConvertAllBlocks) {
        return true;
    }
    const auto found = settings.ChannelSelection.find(channel);
    return found != settings.ChannelSelection.end() && found->second;
}

} // namespace ConvertInput
