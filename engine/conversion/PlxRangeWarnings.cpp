/*
 * Builds the warnings for data that a PLX file's narrow fields cannot hold. For clipped samples,
 * ClippedSamples gathers converted and clipped counts per store and channel, and Warnings turns
 * each channel's tally into a line. Each line names the max preamp or A/D bits that would have
 * held the largest sample. MaxPreampHolding and AdcBitsHolding find those settings by testing
 * candidate values with Holds. TickRangeWarning separately judges the latest tick against 31 bits
 * and offers a tick rate that fits.
 */
#include "engine/conversion/PlxRangeWarnings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/conversion/ScalingOptions.h"
#include "formats/tdt/StoreCode.h"

namespace {
// The rate of Plexon's own recorders, which keeps 14.9 hours within 31 bits of ticks.
constexpr int32_t kPlexonTickRate = 40000;
// The value is 2147483647, kept as int64_t so that comparisons against 64-bit tick counts and the
// addition of 1 below cannot overflow.
constexpr int64_t kLargestSigned32 = std::numeric_limits<int32_t>::max();

// Whether a sample of `volts`, of either sign, is written without clipping at these settings.
bool Holds(double volts, int32_t adcBits, int32_t maxPreampMillivolts) {
    // The unrounded count is tested by magnitude, so a sample of either sign is held only when its
    // size fits within 32767.
    return std::fabs(CountScale(adcBits, maxPreampMillivolts).Unrounded(volts)) <= 32767.0;
}

wxString Counted(uint64_t count) {
    return wxString::Format("%llu", static_cast<unsigned long long>(count));
}

wxString Volts(double volts) {
    // Any value that is not finite, NaN included, is printed as "infinite".
    return std::isfinite(volts) ? wxString::Format("%.4g V", volts) : wxString("infinite");
}

// What would have held the largest sample: a max preamp at today's bits, fewer bits at today's
// max preamp, both, or neither.
wxString SettingsHolding(double volts, int32_t adcBits, int32_t maxPreampMillivolts) {
    const int32_t millivolts = MaxPreampHolding(volts, adcBits);
    const int32_t bits = AdcBitsHolding(volts, adcBits, maxPreampMillivolts);
    const wxString preamp =
        wxString::Format("a max preamp of %d mV at %d bits", millivolts, adcBits);
    const wxString resolution = wxString::Format("%d A/D bits at %d mV", bits, maxPreampMillivolts);
    // Each helper returns 0 when no value within the option's limits holds the sample.
    if (millivolts != 0 && bits != 0) {
        return preamp + " would hold them, or " + resolution;
    }
    if (millivolts != 0) {
        return preamp + " would hold them";
    }
    if (bits != 0) {
        return resolution + " would hold them";
    }
    return wxString::Format("no max preamp up to %d mV at %d bits, nor fewer A/D bits at %d mV, "
                            "would hold them",
                            kMaxPreampLimits.Highest, adcBits, maxPreampMillivolts);
}

// "35.8 minutes", "14.9 hours".
wxString Duration(double seconds) {
    // Spans under two hours are given in minutes. For example, 2147.5 s prints as "35.8 minutes".
    return seconds < 7200.0 ? wxString::Format("%.1f minutes", seconds / 60.0)
                            : wxString::Format("%.1f hours", seconds / 3600.0);
}
} // namespace

ClippedSamples::ClippedSamples(const ConversionSettings& settings)
    : m_storeNames{StoreCodeToText(settings.SpikeStore.Code),
                   StoreCodeToText(settings.LfpStore.Code)},
      m_adcBits(settings.AdcBits), m_maxPreampMillivolts(settings.MaxPreampMillivolts) {}

std::vector<wxString> ClippedSamples::Warnings() const {
    std::vector<wxString> lines;
    // The spike store's lines come first, and each store's channels follow in ascending order.
    for (const Store store : {Store::Spike, Store::Stream}) {
        const std::vector<ChannelSamples>& channels = m_stores[static_cast<int>(store)];
        const char* const samples = store == Store::Spike ? "waveform samples" : "samples";
        for (size_t channel = 0; channel < channels.size(); ++channel) {
            const ClipTally& clipped = channels[channel].Clipped;
            if (clipped.Count == 0) {
                continue;
            }
            const uint64_t all = channels[channel].Converted;
            // For example, this gives "all 12 samples" when every sample clipped, and "3 of 12
            // samples" otherwise.
            const wxString howMany = clipped.Count == all
                                         ? wxString::Format("all %s %s", Counted(all), samples)
                                         : wxString::Format("%s of %s %s", Counted(clipped.Count),
                                                            Counted(all), samples);
            lines.push_back(wxString::Format(
                "%s channel %u: %s were clipped to the range of a PLX sample (the largest is %s); "
                "%s",
                m_storeNames[static_cast<int>(store)], static_cast<unsigned>(channel), howMany,
                Volts(clipped.LargestVolts),
                SettingsHolding(clipped.LargestVolts, m_adcBits, m_maxPreampMillivolts)));
        }
    }
    return lines;
}

int32_t MaxPreampHolding(double volts, int32_t adcBits) {
    // The counts at 1 mV over the largest count give the answer but for rounding.
    const double estimate = std::ceil(std::fabs(CountScale(adcBits, 1).Unrounded(volts)) / 32767.0);
    if (!(estimate <= kMaxPreampLimits.Highest)) { // NaN too
        return 0;
    }
    // The walks down and then up correct any rounding in the estimate, ending at the smallest
    // value within the limits that holds the sample.
    int32_t millivolts = std::max(kMaxPreampLimits.Lowest, static_cast<int32_t>(estimate));
    while (millivolts > kMaxPreampLimits.Lowest && Holds(volts, adcBits, millivolts - 1)) {
        --millivolts;
    }
    while (millivolts <= kMaxPreampLimits.Highest && !Holds(volts, adcBits, millivolts)) {
        ++millivolts;
    }
    // When nothing holds, the upward walk ends just past Highest.
    return millivolts <= kMaxPreampLimits.Highest ? millivolts : 0;
}

int32_t AdcBitsHolding(double volts, int32_t adcBits, int32_t maxPreampMillivolts) {
    // The search starts one bit below the current setting, capped at the limit, and descends, so
    // the first setting that holds has the most bits.
    for (int32_t bits = std::min(adcBits - 1, kAdcBitsLimits.Highest);
         bits >= kAdcBitsLimits.Lowest; --bits) {
        if (Holds(volts, bits, maxPreampMillivolts)) {
            return bits;
        }
    }
    return 0;
}

wxString TickRangeWarning(int64_t latestTicks, int32_t ticksPerSecond) {
    // A rate of zero or less returns empty, which also avoids dividing by it below.
    if (latestTicks <= kLargestSigned32 || ticksPerSecond <= 0) {
        return wxString();
    }
    const double rate = ticksPerSecond;
    const double latestSeconds = static_cast<double>(latestTicks) / rate;
    wxString remedy;
    // Plexon's rate is offered only when it is lower than the current one and the whole file fits
    // under it. 2147483647 / 40000 gives 53687 s, printed as "14.9 hours".
    if (ticksPerSecond > kPlexonTickRate && latestSeconds * kPlexonTickRate <= kLargestSigned32) {
        remedy = wxString::Format(
            "a tick rate of %d Hz, Plexon's own, keeps %s under it (Vorlend's tick rate, "
            "vorlend-cli's --timestamp-rate)",
            kPlexonTickRate, Duration(static_cast<double>(kLargestSigned32) / kPlexonTickRate));
    } else if (const double fitting = std::floor(kLargestSigned32 / latestSeconds);
               fitting >= kTimestampRateLimits.Lowest) {
        // Here fitting is the highest whole rate that keeps the latest time within 31 bits. For
        // example, a latest time of 100000 s gives floor(21474.8), which is 21474 Hz.
        remedy = wxString::Format("a tick rate of %d Hz keeps this file under it (Vorlend's tick "
                                  "rate, vorlend-cli's --timestamp-rate)",
                                  static_cast<int32_t>(fitting));
    } else {
        remedy = wxString::Format("no tick rate from %d Hz up keeps a file this long under it",
                                  kTimestampRateLimits.Lowest);
    }
    // The wrap time is 2^31 ticks divided by the rate. At 1000000 ticks per second this is 2147.5
    // s, printed as "35.8 minutes".
    return wxString::Format(
        "the PLX file's times pass 2^31 ticks after %s at %d ticks per second: readers that take "
        "a tick count for a signed 32-bit number (python-neo does) read every later time wrong; "
        "%s",
        Duration(static_cast<double>(kLargestSigned32 + 1) / rate), ticksPerSecond, remedy);
}
