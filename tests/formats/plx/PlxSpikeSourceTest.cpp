#include <gtest/gtest.h>

#include <cstring>

#include "formats/plx/PlxHeaders.h"
#include "formats/plx/PlxSpikeSource.h"

namespace {

constexpr uint32_t Code(const char (&text)[5]) {
    return static_cast<uint32_t>(text[0]) | static_cast<uint32_t>(text[1]) << 8 |
           static_cast<uint32_t>(text[2]) << 16 | static_cast<uint32_t>(text[3]) << 24;
}

unsigned char* Padding(PL_FileHeader& header) {
    return reinterpret_cast<unsigned char*>(&header) + offsetof(PL_FileHeader, Padding);
}

} // namespace

// The record goes where readers look for nothing, and a file of spikes carries it.
TEST(PlxSpikeSource, AFileOfSpikesNamesItsStoreInTheLastTenBytesOfThePaddingOnly) {
    PlxFileDescription file;
    file.HasSpikes = true;
    file.SpikeStoreCode = Code("eNe2");
    file.StartTime = 1700000000.5;
    PL_FileHeader header{};
    CompleteFileHeader(header, file);

    const auto source = FindPlxSpikeSource(header);
    ASSERT_TRUE(source);
    EXPECT_EQ(SpikeSourceStore(*source), Code("eNe2"));
    // The software names python-neo reads from the padding's first 36 bytes stay empty, and the
    // record's bytes are ASCII, which neo's text field takes.
    for (size_t i = 0; i < 36; ++i) {
        EXPECT_EQ(Padding(header)[i], 0) << i;
    }
    for (size_t i = 36; i < 46; ++i) {
        EXPECT_LT(Padding(header)[i], 0x80) << i;
    }

    PL_FileHeader withoutSpikes{};
    file.HasSpikes = false;
    CompleteFileHeader(withoutSpikes, file);
    EXPECT_FALSE(FindPlxSpikeSource(withoutSpikes));
}

TEST(PlxSpikeSource, ZerosTextAndOtherBytesAreNoRecord) {
    const PlxSpikeSource good = *MakePlxSpikeSource(Code("eNeu"), 1000.0);
    struct Case {
        const char* Name;
        void (*Spoil)(unsigned char* padding);
    };
    const Case cases[] = {
        {"zeros", [](unsigned char*) {}},
        {"another program's text",
         [](unsigned char* p) { std::memcpy(p + 30, "Offline Sorter v4", 16); }},
        {"the tag alone", [](unsigned char* p) { std::memcpy(p + 36, kPlxSpikeSourceTag, 2); }},
        {"a store code with a gap",
         [](unsigned char* p) {
             const unsigned char bytes[] = {0x1D, 0x01, 'e', 0, 'N', 'u', 1, 2, 3, 4};
             std::memcpy(p + 36, bytes, sizeof bytes);
         }},
        {"a start byte with its top bit",
         [](unsigned char* p) {
             const unsigned char bytes[] = {0x1D, 0x01, 'e', 'N', 'e', 'u', 1, 2, 0x80, 4};
             std::memcpy(p + 36, bytes, sizeof bytes);
         }},
    };
    for (const Case& row : cases) {
        PL_FileHeader header{};
        row.Spoil(Padding(header));
        EXPECT_FALSE(FindPlxSpikeSource(header)) << row.Name;
    }
    PL_FileHeader header{};
    PutPlxSpikeSource(header, good);
    EXPECT_TRUE(FindPlxSpikeSource(header));
}

TEST(PlxSpikeSource, AStoreCodeNoReaderTakesForTextGetsNoRecord) {
    EXPECT_FALSE(MakePlxSpikeSource(0, 1000.0));
    EXPECT_FALSE(MakePlxSpikeSource(Code("eN\xE9u"), 1000.0)); // é in Latin-1
    EXPECT_TRUE(MakePlxSpikeSource(Code("TIG\\"), 1000.0));
    EXPECT_TRUE(MakePlxSpikeSource(0x00004E53, 1000.0)); // "SN", zero-padded
}

// The start is found from the earliest record of the store, which lies at it or after it.
TEST(PlxSpikeSource, TheStartIsFoundFromALaterTime) {
    struct Case {
        double Start;
        double Later;
    };
    const Case cases[] = {
        {1700000000.25, 1700000000.25},    // the store's first record is the start itself
        {1700000000.25, 1700000000.751},   // half a second later
        {1700000000.123456, 1700000200.0}, // over three minutes later
        {0.0, 0.0005},                     // a block at the start of the clock
        {-5.0, 1.0},                       // before it
    };
    for (const Case& row : cases) {
        const PlxSpikeSource source = *MakePlxSpikeSource(Code("eNeu"), row.Start);
        EXPECT_NEAR(SpikeSourceStartBefore(source, row.Later), row.Start, 0.6e-6)
            << row.Start << " from " << row.Later;
    }
    // The exact time, not its microseconds, where the later time is the start.
    const double start = 1700000000.1234567;
    EXPECT_EQ(SpikeSourceStartBefore(*MakePlxSpikeSource(Code("eNeu"), start), start), start);
}
