/*
 * Maps the chosen strobe stores onto PLX event channels and pairs each with a store of its offsets
 * when one turns up in the index. In pass 1, Count learns which store each record code belongs to
 * and tallies onsets, offsets and values. Number then gives each store its channel numbers,
 * Channels builds the headers, and Place gives each record its channel and unit in pass 2. Offsets
 * take the unit of their onset from a queue kept per store. Channel numbers exist only after
 * Number, so Count must see the whole index first and Number must come before Channels and Place.
 */
#include "engine/conversion/EventChannels.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/conversion/SampleConversion.h"
#include "engine/conversion/StoreCatalog.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/StoreCode.h"

namespace {
// PLX event channels 1 to 256 are free for the stores after the first; 257 is the strobed one.
constexpr int kLastNumberedEventChannel = kPlxStrobedEventCountEntry - 1;

// A value as the user would type it: the shortest text that reads back as the same number.
wxString ValueText(double value) {
    // 32 bytes hold the shortest round-trip text of any double.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return wxString(text, written.ptr);
}

// What a reader of the PLX file reads for the value: its unit as a number from 0 to 65535.
unsigned ReadBack(double value) {
    // Uses the same StrobeUnit as Place, shown as an unsigned number.
    return static_cast<uint16_t>(StrobeUnit(value));
}

wxString Counted(uint64_t count, const char* one, const char* many) {
    return wxString::Format("%llu %s", static_cast<unsigned long long>(count),
                            count == 1 ? one : many);
}

// The name of a channel in its header: a store name's characters (a byte each, Latin-1) in
// UTF-8, which python-neo decodes the names with.
std::string ChannelName(const std::string& latin1) {
    // Each byte is taken as one Latin-1 character, so a byte above 127 becomes two bytes in UTF-8.
    return std::string(wxString(latin1.data(), wxConvISO8859_1, latin1.size()).utf8_str());
}
} // namespace

void EventValueTally::Add(double value) {
    const double whole = std::trunc(value);
    // After truncation, 65535.7 becomes 65535 and fits, while 65536.2 becomes 65536 and counts as
    // beyond.
    if (!(whole >= 0.0 && whole <= 65535.0)) { // NaN and infinities too
        ++m_beyond;
        // Keeps the value of greatest magnitude. A held NaN is replaced by any later value beyond
        // range, because comparisons with NaN are false.
        if (!m_largestBeyond || std::isnan(*m_largestBeyond) ||
            std::fabs(value) > std::fabs(*m_largestBeyond)) {
            m_largestBeyond = value;
        }
    }
    // Infinities and NaN count only as beyond; a finite value such as 70000.5 counts as both
    // beyond and fractional.
    if (std::isfinite(value) && whole != value) {
        if (m_fractional == 0) {
            m_firstFractional = value;
        }
        ++m_fractional;
    }
}

// Gives at most two lines: one naming the largest value beyond range and one naming the first
// fractional value, each with the unit a reader sees.
std::vector<wxString> EventValueTally::Lines(const wxString& store) const {
    std::vector<wxString> lines;
    if (m_beyond > 0) {
        const double largest = *m_largestBeyond;
        lines.push_back(wxString::Format(
            "%s of the event store %s %s beyond what a PLX event holds (0 to 65535) and "
            "written as %s low 16 bits: the largest, %s, as %u",
            Counted(m_beyond, "value", "values"), store, m_beyond == 1 ? "is" : "are",
            m_beyond == 1 ? "its" : "their", ValueText(largest), ReadBack(largest)));
    }
    if (m_fractional > 0) {
        lines.push_back(wxString::Format(
            "%s of the event store %s %s a fraction, which a PLX event cannot hold, and %s "
            "written without it: the first, %s, as %u",
            Counted(m_fractional, "value", "values"), store, m_fractional == 1 ? "has" : "have",
            m_fractional == 1 ? "is" : "are", ValueText(m_firstFractional),
            ReadBack(m_firstFractional)));
    }
    return lines;
}

// Codes of 0 are skipped; each remaining store gets its slot with Offset false, so later records
// of its code map straight to it.
EventChannels::EventChannels(const std::vector<StoreInfo>& chosen) {
    for (const StoreInfo& store : chosen) {
        // A store chosen twice is exported once, on the channel of its first place.
        if (store.Code == 0 || m_slots.count(store.Code) != 0) {
            continue;
        }
        m_slots.emplace(store.Code, Slot{m_stores.size(), false});
        Store chosenStore;
        chosenStore.Info = store;
        m_stores.push_back(std::move(chosenStore));
    }
}

// A new code is stored at once, empty unless it holds the offsets of a chosen store, so later
// records of that code get the same answer without another search.
std::optional<EventChannels::Slot> EventChannels::SlotOf(const TankIndexRecord& record) {
    if (m_stores.empty()) {
        return std::nullopt; // no event store chosen
    }
    const auto code = static_cast<uint32_t>(record.Code);
    const auto [entry, isNew] = m_slots.try_emplace(code);
    if (!isNew) {
        return entry->second;
    }
    // The store's first record: a StrobeOff naming a chosen onset store that has no offsets yet.
    StoreInfo met{record.Type, code, record.DataFormat, record.Frequency};
    if (record.Type == StrobeOff) {
        // The onset store's code is rebuilt from Channel in the low 16 bits and SortCode in the
        // high 16.
        met.OnsetCode =
            static_cast<uint32_t>(record.Channel) | static_cast<uint32_t>(record.SortCode) << 16;
    }
    for (size_t i = 0; i < m_stores.size(); ++i) {
        // Each chosen store takes only the first offset store that matches it.
        if (m_stores[i].OffsetCode == 0 && HoldsOffsetsOf(met, m_stores[i].Info)) {
            m_stores[i].OffsetCode = code;
            entry->second = Slot{i, true};
            break;
        }
    }
    return entry->second;
}

// Returns false for records of neither a chosen store nor its offsets, so pass 1 skips them.
bool EventChannels::Count(const TankIndexRecord& record) {
    const std::optional<Slot> slot = SlotOf(record);
    if (!slot) {
        return false;
    }
    Store& store = m_stores[slot->Store];
    if (slot->Offset) {
        ++store.Offsets;
        // The first offset and onset times let OffsetUnit tell whether offsets begin before
        // onsets.
        if (!store.FirstOffsetTime) {
            store.FirstOffsetTime = record.TimeStamp;
        }
        return true;
    }
    ++store.Events;
    const double value = record.StrobeValue();
    store.Values.Add(value);
    if (!store.FirstOnsetTime) {
        store.FirstOnsetTime = record.TimeStamp;
        store.FirstOnsetUnit = StrobeUnit(value);
    }
    return true;
}

// For example, with three stores and only the second having offsets, the first takes 257, the
// second 1, its offsets 2 and the third 3, so needed is 3.
bool EventChannels::Number(wxString& why) {
    int next = 1;
    for (size_t i = 0; i < m_stores.size(); ++i) {
        Store& store = m_stores[i];
        store.EventChannel = i == 0 ? kPlxStrobedEventCountEntry : next++;
        store.OffsetChannel = store.OffsetCode != 0 ? next++ : 0;
    }
    const int needed = next - 1;
    // Channels 1 to kLastNumberedEventChannel are all that can be numbered.
    if (needed > kLastNumberedEventChannel) {
        why = wxString::Format("the %zu event stores chosen need %d event channels besides the "
                               "strobed one, and a PLX file numbers %d: choose fewer",
                               m_stores.size(), needed, kLastNumberedEventChannel);
        return false;
    }
    return true;
}

std::vector<EventChannels::Channel> EventChannels::Channels() const {
    std::vector<Channel> channels;
    for (size_t i = 0; i < m_stores.size(); ++i) {
        const Store& store = m_stores[i];
        // Each store's channel comes before its offsets' channel.
        channels.push_back({i == 0 ? MakeStrobedEventHeader()
                                   : MakeEventHeader(store.EventChannel,
                                                     ChannelName(StoreCodeBytes(store.Info.Code))),
                            store.Events});
        if (store.OffsetCode != 0) {
            channels.push_back({MakeEventHeader(store.OffsetChannel,
                                                ChannelName(OffsetsChannelName(store.Info.Code))),
                                store.Offsets});
        }
    }
    // The strobed channel, 257, comes after the numbered ones.
    if (!channels.empty()) {
        // Moving the first entry to the end keeps the others in order.
        channels.push_back(channels.front());
        channels.erase(channels.begin());
    }
    return channels;
}

// Offsets take the units of queued onsets in first-in, first-out order. If pass 1 saw the first
// offset before the first onset, that offset takes the first onset's unit instead. With nothing
// queued, an offset gets 0 and counts as unpaired.
int16_t EventChannels::OffsetUnit(Store& store) {
    const uint64_t k = store.OffsetsPlaced++;
    const bool offsetsLead = store.FirstOnsetTime && store.FirstOffsetTime &&
                             *store.FirstOffsetTime < *store.FirstOnsetTime;
    if (offsetsLead && k == 0) {
        return store.FirstOnsetUnit;
    }
    if (store.Waiting.empty()) {
        ++store.Unpaired;
        return 0;
    }
    const int16_t unit = store.Waiting.front();
    store.Waiting.pop_front();
    return unit;
}

bool EventChannels::Place(const TankIndexRecord& record, int16_t& channel, int16_t& unit) {
    const std::optional<Slot> slot = SlotOf(record);
    if (!slot) {
        return false;
    }
    Store& store = m_stores[slot->Store];
    if (slot->Offset) {
        channel = static_cast<int16_t>(store.OffsetChannel);
        unit = OffsetUnit(store);
        return true;
    }
    channel = static_cast<int16_t>(store.EventChannel);
    unit = StrobeUnit(record.StrobeValue());
    if (store.OffsetCode != 0) {
        // Onsets are queued only for stores that have an offset store, since only those are
        // paired.
        store.Waiting.push_back(unit);
    }
    return true;
}

std::vector<wxString> EventChannels::Warnings() const {
    std::vector<wxString> lines;
    for (const Store& store : m_stores) {
        // The store's value lines come first, then its unpaired offsets, with both store codes
        // given as text.
        const std::vector<wxString> values = store.Values.Lines(StoreCodeToText(store.Info.Code));
        lines.insert(lines.end(), values.begin(), values.end());
        if (store.Unpaired > 0) {
            lines.push_back(wxString::Format(
                "%s of the event store %s (in %s) %s no onset to take %s value from and %s "
                "written with the value 0",
                Counted(store.Unpaired, "offset", "offsets"), StoreCodeToText(store.Info.Code),
                StoreCodeToText(store.OffsetCode), store.Unpaired == 1 ? "has" : "have",
                store.Unpaired == 1 ? "its" : "their", store.Unpaired == 1 ? "is" : "are"));
        }
    }
    return lines;
}
