#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "engine/conversion/ConversionSettings.h"
#include "formats/plx/PlxRecords.h"
#include "formats/tdt/TankIndexRecord.h"

inline bool IsStrobeRecord(int32_t type) {
    return type == StrobeOn || type == StrobeOff;
}

// How the values of one store's events fit a PLX event's 16-bit unit, which readers (python-neo
// among them) read as a number from 0 to 65535. What does not fit is written all the same,
// truncated toward zero and cut to its low 16 bits; this tells the report how much.
class EventValueTally {
public:
    void Add(double value);

    // One line each for values beyond 0 to 65535 (with the largest) and values with a fraction
    // (with the first), naming the store; none when every value fitted.
    std::vector<wxString> Lines(const wxString& store) const;

private:
    uint64_t m_beyond = 0;
    std::optional<double> m_largestBeyond; // the one farthest from 0; NaN only when all were
    uint64_t m_fractional = 0;
    double m_firstFractional = 0;
};

// The PLX event channels of the chosen strobe stores (ConversionSettings::EventStores), from the
// first pass over the index to the data blocks of the second.
//
// The first store's events go on the strobed channel, 257; each further store's on a channel of
// its own, numbered from 1 in the order chosen and named after its store. An onset store whose
// block also holds its offsets (a store whose first record is a StrobeOff naming it, Synapse's
// `TIG\` beside `TIG/`) brings them on a channel right after its own, named "TIG off"; every
// offset carries its onset's value. The offsets pair with the onsets as TDT's readers pair them:
// the k-th offset with the k-th onset in index order; when the first offset comes before the
// first onset (the epoc was on as the recording started), the first offset takes the first
// onset's value and each later one the onset's before it. A store of both record types under
// one code (older recordings) is one store whose records are all its events.
class EventChannels {
public:
    explicit EventChannels(const std::vector<StoreInfo>& chosen);

    // Pass 1: whether the strobe record is exported; counts it. The first record of a store that
    // is not chosen decides whether it holds the offsets of a chosen store.
    bool Count(const TankIndexRecord& record);

    // After pass 1: numbers the channels. False, with the reason, when the chosen stores and
    // their offsets need more channels than a PLX file numbers besides the strobed one (256).
    bool Number(wxString& why);

    // After Number: every channel's header, in ascending channel order, and its event count.
    struct Channel {
        PL_EventHeader Header;
        uint64_t Events;
    };
    std::vector<Channel> Channels() const;

    // Pass 2: the channel and unit of the record's event block; false when it is not exported.
    // Takes exactly the records pass 1 counted, in the same order.
    bool Place(const TankIndexRecord& record, int16_t& channel, int16_t& unit);

    // What the report tells of the events written: values that did not fit, offsets without an
    // onset to take their value from.
    std::vector<wxString> Warnings() const;

private:
    struct Store {
        StoreInfo Info;
        uint32_t OffsetCode = 0; // the store of its offsets in this block, 0 without one
        uint64_t Events = 0;
        uint64_t Offsets = 0;
        EventValueTally Values;
        // Which offset takes which onset's value: known from the first of each.
        std::optional<double> FirstOnsetTime;
        int16_t FirstOnsetUnit = 0;
        std::optional<double> FirstOffsetTime;
        int EventChannel = 0;
        int OffsetChannel = 0;
        // Pass 2: the units of the onsets written whose offsets have not come yet.
        std::deque<int16_t> Waiting;
        uint64_t OffsetsPlaced = 0;
        uint64_t Unpaired = 0;
    };

    // Where a record belongs: the store it is an event of, and whether as an offset.
    struct Slot {
        size_t Store;
        bool Offset;
    };
    // The slot of a strobe record's store; learns the stores of offsets from their first record.
    std::optional<Slot> SlotOf(const TankIndexRecord& record);
    // The unit an offset carries.
    int16_t OffsetUnit(Store& store);

    std::vector<Store> m_stores;
    // Every store code met in a strobe record, with its slot (none: not exported).
    std::unordered_map<uint32_t, std::optional<Slot>> m_slots;
};
