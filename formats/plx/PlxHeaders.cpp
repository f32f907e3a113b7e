#include "formats/plx/PlxHeaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include <wx/datetime.h>

namespace {
// Latest second wxDateTime and the C library break down reliably: 9999-12-31 23:59:59 UTC.
constexpr double kLastCalendarSecond = 253402300799.0;

// A name of no sorter in the table.
constexpr SpikeSorter kOtherSorter = {"", 2, 4, 0};

const SpikeSorter& FindSpikeSorter(const wxString& name) {
    for (const SpikeSorter& sorter : kSpikeSorters) {
        if (name.CmpNoCase(sorter.Name) == 0) {
            return sorter;
        }
    }
    return kOtherSorter;
}
} // namespace

SorterRow SorterRowFor(const wxString& spikeSorter, int32_t waveformLength) {
    const SpikeSorter& sorter = FindSpikeSorter(spikeSorter);
    return {(waveformLength + sorter.ThresholdOffset) / sorter.ThresholdDivisor, sorter.SortMethod};
}

int32_t RoundedRate(double hertz) {
    const double rate = hertz + 0.5;
    if (std::isnan(rate)) {
        return 0;
    }
    if (rate >= 2147483648.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rate <= -2147483649.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rate);
}

void FillBlockDate(PL_FileHeader& header, double endTime) {
    header.Year = header.Month = header.Day = 0;
    header.Hour = header.Minute = header.Second = 0;
    const double seconds = std::trunc(endTime);
    if (!(seconds >= 1.0 && seconds <= kLastCalendarSecond)) {
        return;
    }
    const wxDateTime when(static_cast<time_t>(seconds));
    const wxDateTime::Tm local = when.GetTm(wxDateTime::Local);
    header.Year = local.year;
    header.Month = static_cast<int32_t>(local.mon) + 1; // wxDateTime counts months from 0
    header.Day = local.mday;
    header.Hour = local.hour;
    header.Minute = local.min;
    header.Second = local.sec;
}

PL_ChanHeader MakeSpikeChannelHeader(uint16_t channel, size_t unitCount, int32_t sortMethod) {
    PL_ChanHeader header{};
    std::snprintf(header.Name, sizeof header.Name, "sig%03d", static_cast<int>(channel));
    std::memcpy(header.SignalName, header.Name, sizeof header.Name);
    header.Channel = channel;
    header.SignalNumber = channel;
    header.GainSetting = 1;
    header.FilterSetting = 1;
    header.SortMethod = sortMethod;
    header.UnitCount = static_cast<int32_t>(unitCount);
    return header;
}

PL_EventHeader MakeStrobedEventHeader() {
    PL_EventHeader header{};
    std::snprintf(header.Name, sizeof header.Name, "%s", "Strobed");
    header.Channel = kPlxStrobedEventCountEntry;
    return header;
}

PL_SlowChannelHeader MakeContinuousChannelHeader(uint16_t channel, float sampleRate) {
    PL_SlowChannelHeader header{};
    std::snprintf(header.Name, sizeof header.Name, "LFP%03d", static_cast<int>(channel));
    header.Channel = channel - 1;
    header.SampleRate = RoundedRate(sampleRate);
    header.GainSetting = 1;
    header.Enabled = 1;
    header.AmplifierGain = 1000;
    header.SourceChannel = channel;
    return header;
}
