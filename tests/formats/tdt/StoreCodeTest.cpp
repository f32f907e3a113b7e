#include <gtest/gtest.h>

#include "TankBuilder.h"
#include "formats/tdt/StoreCode.h"

TEST(StoreCode, TextStopsAtTheFirstZeroByteAndPacksBack) {
    struct Case {
        uint32_t Code;
        const char* Text;
    };
    const Case cases[] = {
        {testkit::StoreCode("eNeu"), "eNeu"},
        {testkit::StoreCode("LFP1"), "LFP1"},
        {testkit::StoreCode("A"), "A"},
        {0x00420041u, "A"}, // second byte zero: one character, the rest is not shown
        {0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoreCodeToText(c.Code), c.Text) << c.Code;
    }
    EXPECT_EQ(StoreCodeFromText("eNeu"), testkit::StoreCode("eNeu"));
    EXPECT_EQ(StoreCodeFromText("Ab"), 0x6241u);
    EXPECT_EQ(StoreCodeFromText("TooLong"), testkit::StoreCode("TooL"));
    EXPECT_EQ(StoreCodeFromText(""), 0u);
}

TEST(StoreCode, BytesAboveAsciiSurviveTheRoundTrip) {
    const uint32_t code = 0xE9FF8041u;
    EXPECT_EQ(StoreCodeFromText(StoreCodeToText(code)), code);
}
