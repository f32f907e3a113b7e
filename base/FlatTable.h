#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace flat_table_detail {
// A key and its value side by side, so a lookup touches one place in memory.
template <typename Key, typename Value> struct Slot {
    Key key;
    Value value;
};
template <typename Key> struct Slot<Key, void> { Key key; };
} // namespace flat_table_detail

// Open addressing over a power-of-two table of slots, where key 0 marks a free slot (so 0 cannot
// be a key). A lookup costs one multiplication and, nearly always, one probe, whether the table
// holds three keys or a million, and nothing is allocated per key. A table without values is a
// set and keeps only its keys. With std::unordered_map instead, bench/scan_bench.sh scans an
// index of random bytes (a new store in nearly every record) two to three times slower.
template <typename Key, typename Value = void> class FlatTable {
    using Slot = flat_table_detail::Slot<Key, Value>;

public:
    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    // The slot of the key, new or found; the flag tells whether the key was new. Slots stay
    // where they are until the next insertion.
    std::pair<size_t, bool> FindOrInsert(Key key) {
        if (2 * (m_used + 1) > m_slots.size()) {
            Rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = Spread(key) & mask;; slot = (slot + 1) & mask) {
            if (m_slots[slot].key == key) {
                return {slot, false};
            }
            if (m_slots[slot].key == 0) {
                m_slots[slot].key = key;
                ++m_used;
                return {slot, true};
            }
        }
    }

    // Makes room for this many keys in all, so that inserting them does not grow the table.
    void Reserve(size_t keys) {
        size_t slots = m_slots.empty() ? 16 : m_slots.size();
        while (2 * keys > slots) {
            slots *= 2;
        }
        if (slots > m_slots.size()) {
            Rehash(slots);
        }
    }

    // The slot of the key, or kNotFound.
    size_t Find(Key key) const {
        if (m_used == 0) {
            return kNotFound;
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = Spread(key) & mask;; slot = (slot + 1) & mask) {
            if (m_slots[slot].key == key) {
                return slot;
            }
            if (m_slots[slot].key == 0) {
                return kNotFound;
            }
        }
    }

    template <typename V = Value> V& ValueAt(size_t slot) { return m_slots[slot].value; }
    template <typename V = Value> const V& ValueAt(size_t slot) const {
        return m_slots[slot].value;
    }

    size_t Size() const { return m_used; }

    // The keys, in no particular order.
    std::vector<Key> Keys() const {
        std::vector<Key> keys;
        keys.reserve(m_used);
        for (size_t slot = 0; slot < m_slots.size(); ++slot) {
            if (m_slots[slot].key != 0) {
                keys.push_back(m_slots[slot].key);
            }
        }
        return keys;
    }

private:
    static size_t Spread(Key key) {
        // Fibonacci hashing: neighbouring codes and channels land far apart; the high bits are
        // folded down, as the mask keeps only low ones.
        const uint64_t hash = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(hash ^ (hash >> 32));
    }

    // Moves every key to a table of this many slots, a power of two.
    void Rehash(size_t slotCount) {
        std::vector<Slot> slots(slotCount, Slot{});
        const size_t mask = slotCount - 1;
        for (const Slot& old : m_slots) {
            if (old.key == 0) {
                continue;
            }
            size_t slot = Spread(old.key) & mask;
            while (slots[slot].key != 0) {
                slot = (slot + 1) & mask;
            }
            slots[slot] = old;
        }
        m_slots = std::move(slots);
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};
