#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/SampleConversion.h"

// What a PLX file holds otherwise than the block does because its fields are narrow, told in the
// block's warnings with the setting that would have held it: samples beyond the 16-bit counts,
// and times beyond what readers that take a tick count for a signed 32-bit number read right.

// The samples of the exported spike and stream stores that were clipped, per store and channel.
class ClippedSamples {
public:
    enum class Store { Spike, Stream };

    explicit ClippedSamples(const ConversionSettings& settings);

    // count samples of a channel of the store were converted, and `clipped` of them clipped.
    void Add(Store store, uint16_t channel, uint32_t count, const ClipTally& clipped) {
        std::vector<ChannelSamples>& channels = m_stores[static_cast<int>(store)];
        if (channels.empty()) {
            channels.resize(65536); // once per store: a record costs an index, not a look-up
        }
        ChannelSamples& samples = channels[channel];
        samples.Converted += count;
        samples.Clipped.Add(clipped);
    }

    // One line for each channel with clipped samples, the spike store's first, each store's
    // channels in ascending order.
    std::vector<wxString> Warnings() const;

private:
    struct ChannelSamples {
        uint64_t Converted = 0;
        ClipTally Clipped;
    };
    // By channel; empty until the store's first samples.
    std::vector<ChannelSamples> m_stores[2];
    wxString m_storeNames[2];
    int32_t m_adcBits;
    int32_t m_maxPreampMillivolts;
};

// The smallest max preamp (mV, within the option's limits) at which a sample of `volts` (either
// sign) is no longer clipped at adcBits; 0 when none is.
int32_t MaxPreampHolding(double volts, int32_t adcBits);
// The most A/D bits (within the option's limits, fewer than adcBits) at which it is no longer
// clipped at maxPreampMillivolts; 0 when none.
int32_t AdcBitsHolding(double volts, int32_t adcBits, int32_t maxPreampMillivolts);

// The line for a PLX file whose latest data block lies latestTicks after its start, at
// ticksPerSecond; empty while every tick fits in 31 bits.
wxString TickRangeWarning(int64_t latestTicks, int32_t ticksPerSecond);
