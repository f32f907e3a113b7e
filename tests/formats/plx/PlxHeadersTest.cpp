/*
 * Tests the helpers that fill PLX header fields. SorterRowFor picks the points before threshold
 * and the sort method from a sorter name and a waveform length; RoundedRate turns a sample rate
 * into an int32. FillBlockDate writes the local calendar date of a time in seconds into a
 * PL_FileHeader, and the Make*Header functions build channel and data block headers. Most tests
 * run a table of cases and name the failing case. Date tests set the time zone through
 * testkit::LocalTimeZone, so their results do not depend on the zone of the machine running them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "FileSystemTesting.h"
#include "TimeZoneTesting.h"
#include "formats/plx/PlxHeaders.h"

// By the table, FindSpike gives half of N rounded up (31 gives 16), and SortSpike gives half
// rounded down plus one (30 gives 16, 0 gives 1). The other names, including unknown and empty
// ones, give 8 at N=30 and 0 at N=0. Names match in any case, and only BoxSort gives sort method
// 1.
TEST(SorterRow, PointsBeforeThresholdAndSortMethodBySorterName) {
    const struct {
        const char* Sorter;
        int32_t N;
        int32_t Before;
        int32_t Method;
    } cases[] = {
        {"FindSpike", 30, 15, 0}, {"SortSpike", 30, 16, 0}, {"SortSpike2", 30, 8, 0},
        {"SortSpike3", 30, 8, 0}, {"BoxSort", 30, 8, 1},    {"boxsort", 30, 8, 1},
        {"FINDSPIKE", 31, 16, 0}, {"sortspike", 29, 15, 0}, {"Other", 30, 8, 0},
        {"", 30, 8, 0},           {"FindSpike", 0, 0, 0},   {"SortSpike", 0, 1, 0},
        {"SortSpike2", 0, 0, 0},  {"BoxSort", 0, 0, 1},
    };
    for (const auto& c : cases) {
        const SorterRow row = SorterRowFor(c.Sorter, c.N);
        EXPECT_EQ(row.PointsBeforeThreshold, c.Before) << c.Sorter << " N=" << c.N;
        EXPECT_EQ(row.SortMethod, c.Method) << c.Sorter;
    }
}

// A half rounds up (1017.5 gives 1018), smaller fractions are dropped, NaN gives 0, and values
// beyond int32 are clamped to its limits.
TEST(RoundedRate, HalfUpTruncatedAndLimited) {
    EXPECT_EQ(RoundedRate(24414.0625), 24414);
    EXPECT_EQ(RoundedRate(1017.5), 1018);
    EXPECT_EQ(RoundedRate(0.0), 0);
    EXPECT_EQ(RoundedRate(std::nan("")), 0);
    EXPECT_EQ(RoundedRate(HUGE_VAL), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundedRate(-1e20), std::numeric_limits<int32_t>::min());
}

TEST(BlockDate, LocalCalendarWithMonthsFromOne) {
    // Mid-month at noon UTC: the local date lies in the same month in every time zone.
    const struct {
        double EndTime;
        int32_t Month;
    } cases[] = {
        {1705320000.7, 1},  // 2024-01-15 12:00:00.7 UTC
        {1702641600.0, 12}, // 2023-12-15 12:00 UTC
        {1700000000.0, 11},
    };
    for (const auto& c : cases) {
        PL_FileHeader header{};
        FillBlockDate(header, c.EndTime);
        // Expected fields come from the whole seconds, so the 0.7 fraction is dropped, not rounded
        // up.
        const time_t seconds = static_cast<time_t>(c.EndTime);
        const std::tm local = testkit::LocalTime(seconds);
        EXPECT_EQ(header.Month, c.Month);
        EXPECT_EQ(header.Month, local.tm_mon + 1);
        EXPECT_EQ(header.Year, local.tm_year + 1900);
        EXPECT_EQ(header.Day, local.tm_mday);
        EXPECT_EQ(header.Hour, local.tm_hour);
        EXPECT_EQ(header.Minute, local.tm_min);
        EXPECT_EQ(header.Second, local.tm_sec);
    }
}

// The date is the recording machine's local one. The tests run on machines set to UTC, where a
// UTC date would pass for it: each case sets its zone.
TEST(BlockDate, IsTheLocalDateOfTheZoneTheProgramRunsIn) {
    // Zones are in POSIX TZ form, where the offset's sign is reversed: "HST10" is ten hours behind
    // UTC, so 2024-01-01 01:00 UTC gives 15:00 on 2023-12-31, and "CHA-12:45" is 12:45 ahead, with
    // no summer time.
    const struct {
        const char* Zone;
        double EndTime;
        int32_t Year, Month, Day, Hour, Minute, Second;
    } cases[] = {
        {"UTC0", 1704020400.7, 2023, 12, 31, 11, 0, 0},  // 2023-12-31 11:00:00.7 UTC
        {"HST10", 1704070800.0, 2023, 12, 31, 15, 0, 0}, // 2024-01-01 01:00 UTC, back a year
        {"CHA-12:45", 1704020400.0, 2023, 12, 31, 23, 45, 0},
        {"CHA-12:45", 1704070800.0, 2024, 1, 1, 13, 45, 0},
#ifndef _WIN32 // zone names and their summer times are the GNU C library's
        {"Pacific/Chatham", 1704020400.0, 2024, 1, 1, 0, 45, 0},   // +13:45: on a year
        {"Pacific/Chatham", 1720958459.0, 2024, 7, 15, 0, 45, 59}, // +12:45 in July
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Zone << " at " << c.EndTime);
        PL_FileHeader header{};
        {
            // The zone holds only inside this block, so FillBlockDate is called in it and the
            // fields are checked after it ends.
            const testkit::LocalTimeZone zone(c.Zone);
            FillBlockDate(header, c.EndTime);
        }
        EXPECT_EQ(header.Year, c.Year);
        EXPECT_EQ(header.Month, c.Month);
        EXPECT_EQ(header.Day, c.Day);
        EXPECT_EQ(header.Hour, c.Hour);
        EXPECT_EQ(header.Minute, c.Minute);
        EXPECT_EQ(header.Second, c.Second);
    }
}

TEST(BlockDate, NoTimeGivesAZeroDate) {
    // Times that truncate to zero seconds or less, NaN, the infinities and 1e300, which is beyond
    // any calendar, all clear the six fields, overwriting the 7s set below.
    for (double endTime : {0.0, 0.9, -5.0, 1e300, std::nan(""), -HUGE_VAL, HUGE_VAL}) {
        PL_FileHeader header{};
        header.Year = header.Month = header.Day = 7;
        header.Hour = header.Minute = header.Second = 7;
        FillBlockDate(header, endTime);
        EXPECT_EQ(header.Year, 0) << endTime;
        EXPECT_EQ(header.Month, 0) << endTime;
        EXPECT_EQ(header.Day, 0) << endTime;
        EXPECT_EQ(header.Hour + header.Minute + header.Second, 0) << endTime;
    }
}

TEST(ChannelHeaders, NamesWidenBeyondThreeDigits) {
    // Channel numbers are padded to three digits and widen as needed: 7 gives sig007, 1000 gives
    // sig1000.
    EXPECT_STREQ(MakeSpikeChannelHeader(7, 2, 0).Name, "sig007");
    EXPECT_STREQ(MakeSpikeChannelHeader(1000, 1, 1).SignalName, "sig1000");
    EXPECT_STREQ(MakeSpikeChannelHeader(65535, 1, 1).Name, "sig65535");
    EXPECT_STREQ(MakeContinuousChannelHeader(1, 1017.25f).Name, "LFP001");
    EXPECT_STREQ(MakeContinuousChannelHeader(1234, 1017.25f).Name, "LFP1234");
    const PL_SlowChannelHeader slow = MakeContinuousChannelHeader(3, 1017.25f);
    // The continuous channel is stored counted from 0 (3 gives 2), its source channel as given,
    // and its rate with the fraction dropped (1017.25 gives 1017).
    EXPECT_EQ(slow.Channel, 2);
    EXPECT_EQ(slow.SourceChannel, 3);
    EXPECT_EQ(slow.SampleRate, 1017);
    EXPECT_EQ(MakeStrobedEventHeader().Channel, 257);
}

TEST(DataBlockHeaders, EachKindLaysOutItsChannelUnitTimeAndSamples) {
    // A tick count is split into its high 16 bits, in TimeStampHigh, and its low 32 bits, in
    // TimeStampLow.
    const int64_t ticks = (int64_t{3} << 32) + 7; // 48 bits: high word 3, low word 7
    const struct {
        const char* Kind;
        PL_DataBlockHeader Header;
        PL_DataBlockHeader Expected; // type, high, low, channel, unit, waveforms, words
    } cases[] = {
        {"continuous channel 1 (counted from 0)",
         MakeContinuousBlockHeader(1, ticks, 256),
         {PlxContinuousBlock, 3, 7, 0, 0, 1, 256}},
        {"continuous channel 12",
         MakeContinuousBlockHeader(12, ticks, 40),
         {PlxContinuousBlock, 3, 7, 11, 0, 1, 40}},
        {"spike with its waveform",
         MakeSpikeBlockHeader(5, 2, ticks, true, 30),
         {PlxSpikeBlock, 3, 7, 5, 2, 1, 30}},
        {"spike without",
         MakeSpikeBlockHeader(5, -1, ticks, false, 0),
         {PlxSpikeBlock, 3, 7, 5, -1, 0, 0}},
        {"strobed event",
         MakeStrobedEventBlockHeader(4464, ticks),
         {PlxEventBlock, 3, 7, 257, 4464, 0, 0}},
    };
    for (const auto& c : cases) {
        // Each header is compared byte for byte with memcmp against its expected layout.
        EXPECT_EQ(std::memcmp(&c.Header, &c.Expected, sizeof c.Header), 0) << c.Kind;
    }
    // A time before the block's start keeps the low 48 bits of its two's complement.
    const PL_DataBlockHeader early = MakeContinuousBlockHeader(1, -1, 1);
    EXPECT_EQ(early.TimeStampHigh, 0xFFFF);
    EXPECT_EQ(early.TimeStampLow, 0xFFFFFFFFu);
}
