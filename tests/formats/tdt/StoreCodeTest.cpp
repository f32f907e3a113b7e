/*
 * Tests how a 32-bit store code maps to its text and bytes and back: the first character sits in
 * the lowest byte, text ends at the first zero byte, and bytes above ASCII survive both directions
 * unchanged.
 */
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
        EXPECT_EQ(StoreCodeBytes(c.Code), c.Text) << c.Code;
    }
    EXPECT_EQ(StoreCodeFromText("eNeu"), testkit::StoreCode("eNeu"));
    // 'A' (0x41) goes in the low byte and 'b' (0x62) in the next, giving 0x6241.
    EXPECT_EQ(StoreCodeFromText("Ab"), 0x6241u);
    EXPECT_EQ(StoreCodeFromText("TooLong"), testkit::StoreCode("TooL"));
    EXPECT_EQ(StoreCodeFromText(""), 0u);
    EXPECT_EQ(StoreCodeFromText(wxString::FromUTF8("\xE2\x82\xAC")), 0u); // no 8-bit character
    static_assert(StoreCodeFromBytes("Ab") == 0x6241u);
    // Packing from bytes keeps a zero byte in the middle and the byte after it.
    EXPECT_EQ(StoreCodeFromBytes(std::string_view("A\0B", 3)), 0x420041u);
}

TEST(StoreCode, BytesAboveAsciiSurviveTheRoundTrip) {
    // From the low byte up this is 'A', 0x80, 0xFF, 0xE9, so the text must carry raw bytes.
    const uint32_t code = 0xE9FF8041u;
    EXPECT_EQ(StoreCodeFromText(StoreCodeToText(code)), code);
    EXPECT_EQ(StoreCodeFromBytes(StoreCodeBytes(code)), code);
    EXPECT_EQ(StoreCodeBytes(code), "A\x80\xFF\xE9"); // the bytes themselves, not UTF-8
}
