#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "base/FlatTable.h"

namespace {

// Keys that crowd into few slots (multiples of the table sizes), spread ones and neighbours,
// checked against std::map as the table grows through many rehashes.
TEST(FlatTable, FindsEveryKeyWithItsValueAcrossGrowth) {
    std::vector<uint32_t> keys;
    for (uint32_t n = 1; n <= 300; ++n) {
        keys.push_back(n);        // neighbours
        keys.push_back(n * 4096); // multiples of every power-of-two size up to 4096
        keys.push_back(0xFFFFFFFFu - n);
    }
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        keys.push_back(random() | 1u);
    }
    FlatTable<uint32_t, uint64_t> table;
    std::map<uint32_t, uint64_t> expected;
    for (const uint32_t key : keys) {
        const auto [slot, isNew] = table.FindOrInsert(key);
        EXPECT_EQ(isNew, expected.count(key) == 0) << key;
        table.ValueAt(slot) += key;
        expected[key] += key;
    }
    ASSERT_EQ(table.Size(), expected.size());
    for (const auto& [key, value] : expected) {
        const size_t slot = table.Find(key);
        ASSERT_NE(slot, table.kNotFound) << key;
        EXPECT_EQ(table.ValueAt(slot), value) << key;
    }
    EXPECT_EQ(table.Find(301 * 4096), table.kNotFound);
    std::vector<uint32_t> listed = table.Keys();
    std::sort(listed.begin(), listed.end());
    std::vector<uint32_t> expectedKeys;
    for (const auto& entry : expected) {
        expectedKeys.push_back(entry.first);
    }
    EXPECT_EQ(listed, expectedKeys);
}

TEST(FlatTable, AnEmptyTableFindsNothingAndReservingKeepsWhatItHolds) {
    FlatTable<uint16_t> set;
    EXPECT_EQ(set.Find(1), set.kNotFound);
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_TRUE(set.Keys().empty());
    for (uint16_t key : {5, 9, 5, 65535}) {
        set.FindOrInsert(key);
    }
    set.Reserve(1000);
    EXPECT_EQ(set.Size(), 3u);
    const std::vector<uint16_t> keys = set.Keys();
    EXPECT_EQ(std::set<uint16_t>(keys.begin(), keys.end()), (std::set<uint16_t>{5, 9, 65535}));
    // Reserved room: slots found now stay where they are while the reserved keys go in.
    const size_t slotOfNine = set.Find(9);
    for (uint16_t key = 100; key < 1000; ++key) {
        set.FindOrInsert(key);
    }
    EXPECT_EQ(set.Find(9), slotOfNine);
    EXPECT_EQ(set.Size(), 903u);
}

} // namespace
