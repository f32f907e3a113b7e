#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "base/FlatTable.h"
#include "engine/conversion/ConversionSettings.h"
#include "formats/tdt/TankIndexRecord.h"

// The three lists a store can be offered in, decided by the type of its first record.
enum class StoreKind {
    Spike, // Snip
    Event, // StrobeOn, StrobeOff
    Lfp,   // Stream
    Other, // offered in no list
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
    default:
        // A stream recorded to unique channel files (.sev) carries a flag in its type.
        return (recordType & 0x10) != 0 && (recordType & 0xFF0F) == Stream ? StoreKind::Lfp
                                                                           : StoreKind::Other;
    }
}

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

private:
    std::map<uint32_t, StoreInfo> m_offered;
    FlatTable<uint32_t, StoreInfo> m_unoffered;
};

// The store preselected for a kind: the first of that kind in code order; all zero (no store)
// when the catalog has none.
StoreInfo FirstStoreOfKind(const StoreCatalog& stores, StoreKind kind);
