#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/FlatTable.h"
#include "engine/conversion/ConversionSettings.h"
#include "formats/tdt/TankIndexRecord.h"

// The record type of a scalar store: a few numbers per record, which no PLX channel holds.
constexpr int32_t kScalarRecordType = 0x201;

// The three lists a store can be offered in, decided by the type of its first record, and the
// kinds that are never offered.
enum class StoreKind {
    Spike,  // Snip
    Event,  // StrobeOn, StrobeOff
    Lfp,    // Stream
    Scalar, // listed as such, offered in no list
    Other,  // offered in no list
};

inline StoreKind StoreKindOf(int32_t recordType) {
    switch (recordType) {
    case Snip:
        return StoreKind::Spike;
    case StrobeOn:
    case StrobeOff:
        return StoreKind::Event;
    case Stream:
        return StoreKind::Lfp;
    case kScalarRecordType:
        return StoreKind::Scalar;
    default:
        // A stream recorded to unique channel files (.sev) carries a flag in its type.
        return (recordType & 0x10) != 0 && (recordType & 0xFF0F) == Stream ? StoreKind::Lfp
                                                                           : StoreKind::Other;
    }
}

// Whether `offsets` is the store of the offsets of the epoc `onsets`, as TDT's readers pair them:
// its first record is a StrobeOff naming the onset store, whose first record is a StrobeOn.
// Names are compared with a zero byte and a blank alike (a three-character name is padded with
// either).
bool HoldsOffsetsOf(const StoreInfo& offsets, const StoreInfo& onsets);

// The name of an onset store's offsets channel: "TIG off" for `TIG/`, "Tick off" for `Tick`.
std::string OffsetsChannelName(uint32_t onsetCode);

// Every store met by the index scans of one options dialog (or one command-line run), keyed by
// Code; it only grows, and the first store met under a code defines it for good.
//
// Stores of the three listed kinds are kept in code order, the order they are offered in. Stores
// of other types are only remembered, so that their code keeps the kind its first record gave
// it; they are never walked. An index of random bytes names tens of thousands of such stores and
// a real one a handful, so keeping them out of the ordered part keeps a scan's cost per record
// the same for both.
class StoreCatalog {
public:
    // Adds the store unless a store with its code was met before.
    void Add(const StoreInfo& store);

    // Makes room for this many more stores of other types, so that adding them does not grow
    // the table step by step.
    void ExpectUnoffered(size_t count) { m_unoffered.Reserve(m_unoffered.Size() + count); }

    // The stores that are offered, keyed by Code as an unsigned number: ascending keys are the
    // order of the lists (the fourth character weighs most).
    const std::map<uint32_t, StoreInfo>& Offered() const { return m_offered; }

    // The store met under the code, offered or not; nullptr when there is none.
    const StoreInfo* Find(uint32_t code) const;

    // Stores met, offered or not.
    size_t Size() const { return m_offered.size() + m_unoffered.Size(); }

    // The onset store whose offsets the store holds, when it is such a store and its onset store
    // is offered; nullptr otherwise. An offset store is not a choice of its own: it goes with its
    // onset store.
    const StoreInfo* OnsetStoreOf(const StoreInfo& store) const;

    // The stores a user chooses from for a kind, in code order: the offered stores of that kind
    // but the offset stores that go with an onset store.
    std::vector<StoreInfo> Choices(StoreKind kind) const;

private:
    std::map<uint32_t, StoreInfo> m_offered;
    FlatTable<uint32_t, StoreInfo> m_unoffered;
};

// The store preselected for a kind: the first of its Choices; all zero (no store) when the
// catalog has none.
StoreInfo FirstStoreOfKind(const StoreCatalog& stores, StoreKind kind);
