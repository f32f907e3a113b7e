/*
 * Groups the .sev files of a block folder into stores and channels, settles each store's sample
 * rate from its headers or the block's .Tbk, and joins a store's hour logs into one. GroupSevFiles
 * sorts the files so that each store's first file is its lowest channel's lowest hour. That file
 * fixes the store's format and rate. A later file joins its channel only when it matches those and
 * is the channel's next hour, and every other file becomes a line in block.Problems built by the
 * helpers here. JoinSevLogs works apart from the grouping.
 */
#include "formats/tdt/SevStore.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "formats/tdt/StoreCode.h"

namespace {
// The words of a file left out because the store's first file set another format or rate.
wxString OtherSamplesWords(const SevFoundFile& file, const SevStoreFiles& store) {
    return wxString::Format("%s is left out: its samples are %s at %.10g Hz, where the other "
                            "files of %s are %s at %.10g Hz",
                            file.Name, SevFormatName(file.File.Format), file.File.Rate, store.Name,
                            SevFormatName(store.Format), store.Rate);
}

// The words of a file whose hour is not the next one of its channel.
wxString OutOfTurnWords(const SevFoundFile& file, const SevStoreFiles& store, size_t nextHour) {
    // The caller has already found the hour unequal to nextHour, so a lower hour is a repeat and a
    // higher one skips a gap: with hours 0 and 1 taken, nextHour is 2, a file of hour 1 is a
    // repeat and one of hour 3 misses hour 2.
    return wxString::Format(
        file.File.Hour < nextHour
            ? "%s is left out: another file holds the same hour of %s channel %u"
            : "%s is left out: an earlier hour of %s channel %u is missing",
        file.Name, store.Name, static_cast<unsigned>(file.File.Channel));
}

// The words of a .Tbk rate that cannot be a recorder's.
wxString NoRecorderTbkRateWords(const SevStoreFiles& store, const TbkStoreRate& given) {
    return wxString::Format("the block's .Tbk gives %s a rate no recorder writes (%.6g Hz), so "
                            "%s keeps the rate of its .sev headers",
                            store.Name, given.Rate, store.Name);
}

void DropChannelsWithoutFirstHour(SevStoreFiles& store) {
    for (auto channel = store.Channels.begin(); channel != store.Channels.end();) {
        channel =
            channel->second.Segments.empty() ? store.Channels.erase(channel) : std::next(channel);
    }
}

// The rate the first group naming each store gives, where it gives one (not 0).
std::map<uint32_t, TbkStoreRate> FirstTbkRates(const std::vector<TbkStoreRate>& rates) {
    std::map<uint32_t, TbkStoreRate> first;
    for (const TbkStoreRate& rate : rates) {
        // emplace keeps the first group of a code even when its rate is 0, and the erase below
        // then drops it, so a later group naming the same store never lends its rate.
        first.emplace(StoreCodeFromBytes(rate.Store), rate);
    }
    for (auto rate = first.begin(); rate != first.end();) {
        rate = rate->second.Rate == 0 ? first.erase(rate) : std::next(rate);
    }
    return first;
}
} // namespace

void GroupSevFiles(std::vector<SevFoundFile> files, const std::vector<TbkStoreRate>& tbkRates,
                   SevBlockFiles& block) {
    std::sort(files.begin(), files.end(), [](const SevFoundFile& a, const SevFoundFile& b) {
        return std::tie(a.File.Store, a.File.Channel, a.File.Hour, a.Name) <
               std::tie(b.File.Store, b.File.Channel, b.File.Hour, b.Name);
    });
    const std::map<uint32_t, TbkStoreRate> tbk = FirstTbkRates(tbkRates);
    // Codes whose rate was settled with the .Tbk, even where SevStoreRate kept the header rate;
    // their files' own rates are not compared.
    std::set<uint32_t> timedByTbk;
    for (const SevFoundFile& file : files) {
        const uint32_t code = StoreCodeFromBytes(file.File.Store);
        auto [entry, isNew] = block.Stores.try_emplace(code);
        SevStoreFiles& store = entry->second;
        if (isNew) {
            store.Name = file.File.Store;
            store.Format = file.File.Format;
            store.Rate = file.File.Rate;
            if (const auto given = tbk.find(code); given != tbk.end()) {
                if (IsRecorderRate(given->second.Rate)) {
                    // Header 1000 Hz with .Tbk 1000.5 keeps 1000; with .Tbk 1017.25 the store
                    // takes 1017.25.
                    store.Rate = SevStoreRate(file.File.Rate, given->second.Rate);
                    timedByTbk.insert(code);
                } else {
                    block.Problems.push_back(
                        {store.Name, NoRecorderTbkRateWords(store, given->second)});
                }
            }
        }
        // An exact comparison of doubles: any header rate unequal to the first file's leaves the
        // file out.
        const bool otherRate = timedByTbk.count(code) == 0 && file.File.Rate != store.Rate;
        if (file.File.Format != store.Format || otherRate) {
            block.Problems.push_back({store.Name, OtherSamplesWords(file, store)});
            continue;
        }
        SevChannelFiles& channel = store.Channels[file.File.Channel];
        // A channel holding hours 0 to n-1 takes only hour n; if hour 0 is missing, every later
        // hour fails here as well.
        if (file.File.Hour != channel.Segments.size()) {
            block.Problems.push_back(
                {store.Name, OutOfTurnWords(file, store, channel.Segments.size())});
            continue;
        }
        channel.Segments.push_back({file.Path, file.File});
        channel.SampleCount += file.File.SampleCount;
    }
    // Runs after every file is placed, as a channel only proves empty once all its files have been
    // seen.
    for (auto& [code, store] : block.Stores) {
        DropChannelsWithoutFirstHour(store);
    }
}

double SevStoreRate(double headerRate, double tbkRate) {
    // A tbkRate of 0 or below counts as none and keeps headerRate.
    return tbkRate > 0 && std::fabs(tbkRate - headerRate) > kTbkRateToleranceHertz ? tbkRate
                                                                                   : headerRate;
}

SevLog JoinSevLogs(const std::vector<SevHourLog>& logs) {
    SevLog joined;
    for (const SevHourLog& hour : logs) {
        // The last hour-0 log given sets the start; without one, StartSample keeps its default.
        if (hour.Hour == 0) {
            joined.StartSample = hour.Log.StartSample;
        }
        joined.Gaps.insert(joined.Gaps.end(), hour.Log.Gaps.begin(), hour.Log.Gaps.end());
    }
    // stable_sort keeps gaps with the same Last in the order the logs gave them.
    std::stable_sort(joined.Gaps.begin(), joined.Gaps.end(),
                     [](const SevGap& a, const SevGap& b) { return a.Last < b.Last; });
    return joined;
}
