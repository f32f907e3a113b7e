// A store's .sev files put together: hour segments in the order of their numbers, the files that
// do not fit, the .Tbk's rate and the logs of several hours.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "formats/tdt/SevStore.h"
#include "formats/tdt/StoreCode.h"

namespace {

// Builds a found file as a folder scan would. Only hours after 0 get a -Nh suffix. SampleCount is
// 10 + hour, so each segment's length differs.
SevFoundFile Found(const std::string& store, uint16_t channel, unsigned hour,
                   uint8_t format = SevFloat32, double rate = 1000.0) {
    SevFoundFile file;
    file.Name = wxString::Format("T_B_%s_ch%u%s.sev", store, static_cast<unsigned>(channel),
                                 hour == 0 ? wxString() : wxString::Format("-%uh", hour));
    file.Path = "/tank/B/" + file.Name;
    file.File.Store = store;
    file.File.Channel = channel;
    file.File.Hour = hour;
    file.File.Format = format;
    file.File.Rate = rate;
    // The sample count varies by hour, so a wrong sum in a channel's SampleCount shows.
    file.File.SampleCount = 10 + hour;
    return file;
}

std::vector<unsigned> HoursOf(const SevChannelFiles& channel) {
    std::vector<unsigned> hours;
    for (const SevSegment& segment : channel.Segments) {
        hours.push_back(segment.File.Hour);
    }
    return hours;
}

TEST(SevStoreGrouping, SegmentsFollowTheNumberOfTheirHourNotTheirName) {
    std::vector<SevFoundFile> files;
    // In name order "-10h" comes before "-1h" and "-2h", and the file without a suffix last.
    for (unsigned hour : {10u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 0u}) {
        files.push_back(Found("LFP1", 1, hour));
    }
    SevBlockFiles block;
    // The second argument is the .Tbk's store and rate pairs, here none, so the headers' rates
    // stand.
    GroupSevFiles(files, {}, block);
    EXPECT_TRUE(block.Problems.empty());
    const SevStoreFiles* store = block.Find(StoreCodeFromBytes("LFP1"));
    ASSERT_NE(store, nullptr);
    const SevChannelFiles& channel = store->Channels.at(1);
    // Segments are sorted by hour number, from 0 up to 10.
    EXPECT_EQ(HoursOf(channel), (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(channel.Segments[2].Path, "/tank/B/T_B_LFP1_ch1-2h.sev");
    EXPECT_EQ(channel.SampleCount, 165u); // 10 + 11 + ... + 20 = 11 x 15
}

TEST(SevStoreGrouping, FilesThatDoNotFitAreNamedAndLeftOut) {
    const struct {
        const char* Case;
        SevFoundFile Odd;
        const char* Told;
    } cases[] = {
        {"another format", Found("LFP1", 2, 0, SevInt16),
         "T_B_LFP1_ch2.sev is left out: its samples are int16 at 1000 Hz, where the other files "
         "of LFP1 are float32 at 1000 Hz"},
        {"another rate", Found("LFP1", 2, 0, SevFloat32, 2000.0),
         "T_B_LFP1_ch2.sev is left out: its samples are float32 at 2000 Hz"},
        {"an hour after a missing one", Found("LFP1", 1, 2),
         "T_B_LFP1_ch1-2h.sev is left out: an earlier hour of LFP1 channel 1 is missing"},
    };
    // Each case pairs a good hour-0 file of channel 1 with one odd file. The first file fixes the
    // store's format and rate, so the odd one is named in Problems and channel 1 keeps its single
    // segment.
    for (const auto& c : cases) {
        SevBlockFiles block;
        GroupSevFiles({Found("LFP1", 1, 0), c.Odd}, {}, block);
        ASSERT_EQ(block.Problems.size(), 1u) << c.Case;
        EXPECT_EQ(block.Problems[0].Store, "LFP1") << c.Case;
        EXPECT_TRUE(block.Problems[0].Words.StartsWith(c.Told)) << block.Problems[0].Words;
        EXPECT_EQ(block.Find(StoreCodeFromBytes("LFP1"))->Channels.at(1).Segments.size(), 1u)
            << c.Case;
    }

    SevFoundFile twice = Found("LFP1", 1, 1);
    twice.Name = "T_B_LFP1_Ch1-1h.sev";
    SevBlockFiles block;
    // Of the two files for hour 1, the problem names the one spelled with ch, which comes first in
    // the input. So input order does not decide which file is kept.
    GroupSevFiles({Found("LFP1", 1, 0), Found("LFP1", 1, 1), twice}, {}, block);
    ASSERT_EQ(block.Problems.size(), 1u);
    EXPECT_EQ(
        block.Problems[0].Words,
        "T_B_LFP1_ch1-1h.sev is left out: another file holds the same hour of LFP1 channel 1");
}

TEST(SevStoreGrouping, AChannelWithoutItsFirstHourIsDropped) {
    SevBlockFiles block;
    // Channel 2 has only hour 1, so its hour 0 is missing. The whole channel is dropped rather
    // than starting at hour 1.
    GroupSevFiles({Found("LFP1", 1, 0), Found("LFP1", 2, 1)}, {}, block);
    const SevStoreFiles* store = block.Find(StoreCodeFromBytes("LFP1"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Channels.count(1), 1u);
    EXPECT_EQ(store->Channels.count(2), 0u);
    ASSERT_EQ(block.Problems.size(), 1u);
    EXPECT_TRUE(block.Problems[0].Words.Contains("an earlier hour of LFP1 channel 2 is missing"));
}

TEST(SevStoreRate, TheTbkHoldsOnlyWhereItDiffersByMoreThanOneHertz) {
    const struct {
        double Header;
        double Tbk;
        double Rate;
    } cases[] = {
        {1000.0, 1001.0, 1000.0},  // 1 Hz apart: the headers hold
        {1000.0, 999.0, 1000.0},   // the same below
        {1000.0, 1000.75, 1000.0}, // within
        {1000.0, 1001.5, 1001.5},  // 1.5 Hz apart: the .Tbk holds
        {1000.0, 998.5, 998.5},
        {1017.2526041666666, 1000.0, 1000.0}, // 24414.0625 / 24 against a round 1000
        {1000.0, 0.0, 1000.0},                // the .Tbk gives no rate
        {1000.0, -5.0, 1000.0},
    };
    // The .Tbk rate replaces the headers' only when it is positive and more than 1 Hz away.
    // 1017.25 against 1000 is about 17 Hz apart, so the .Tbk's 1000 holds.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SevStoreRate(c.Header, c.Tbk), c.Rate) << c.Header << " / " << c.Tbk;
    }
}

TEST(SevStoreRate, EachStoreTakesTheFirstGroupThatNamesIt) {
    SevBlockFiles block;
    // Only the first LFP1 pair counts, giving 500. RAW1's 1000.5 is within 1 Hz of its header's
    // 1000, so 1000 stands. eNeu has no .sev files, so its pair alone makes no store.
    GroupSevFiles({Found("LFP1", 1, 0), Found("RAW1", 1, 0)},
                  {{"eNeu", 24414.0625}, {"LFP1", 500.0}, {"LFP1", 700.0}, {"RAW1", 1000.5}},
                  block);
    EXPECT_TRUE(block.Problems.empty());
    EXPECT_DOUBLE_EQ(block.Find(StoreCodeFromBytes("LFP1"))->Rate, 500.0);
    EXPECT_DOUBLE_EQ(block.Find(StoreCodeFromBytes("RAW1"))->Rate, 1000.0); // within 1 Hz
    EXPECT_EQ(block.Find(StoreCodeFromBytes("eNeu")), nullptr);
}

TEST(SevStoreRate, TheTbkRateTimesEveryFileSoADamagedFirstHeaderDropsNoChannel) {
    // Channel 1's header says 2 kHz where channels 2 and 3 and the .Tbk say 1 kHz: channel 1
    // sets the store's rate from its header only where the .Tbk gives none.
    const std::vector<SevFoundFile> files = {Found("LFP1", 1, 0, SevFloat32, 2000.0),
                                             Found("LFP1", 2, 0), Found("LFP1", 3, 0)};
    SevBlockFiles timed;
    GroupSevFiles(files, {{"LFP1", 1000.0}}, timed);
    EXPECT_TRUE(timed.Problems.empty());
    const SevStoreFiles* store = timed.Find(StoreCodeFromBytes("LFP1"));
    ASSERT_NE(store, nullptr);
    EXPECT_DOUBLE_EQ(store->Rate, 1000.0);
    EXPECT_EQ(store->Channels.size(), 3u);

    SevBlockFiles untimed;
    // With a zero rate, channel 1's 2000 Hz header sets the store. Channels 2 and 3 at 1000 Hz are
    // then each left out: one channel and two problems.
    GroupSevFiles(files, {{"LFP1", 0.0}}, untimed); // a group without a rate gives none
    EXPECT_DOUBLE_EQ(untimed.Find(StoreCodeFromBytes("LFP1"))->Rate, 2000.0);
    EXPECT_EQ(untimed.Find(StoreCodeFromBytes("LFP1"))->Channels.size(), 1u);
    EXPECT_EQ(untimed.Problems.size(), 2u);

    // The format is still the first file's: a .Tbk says nothing of it.
    SevBlockFiles formats;
    // The .Tbk gives the rate only, so the int16 file still differs from the first file's float32
    // and is left out.
    GroupSevFiles({Found("LFP1", 1, 0), Found("LFP1", 2, 0, SevInt16)}, {{"LFP1", 1000.0}},
                  formats);
    EXPECT_EQ(formats.Find(StoreCodeFromBytes("LFP1"))->Channels.size(), 1u);
    EXPECT_EQ(formats.Problems.size(), 1u);
}

TEST(SevStoreRate, ATbkRateNoRecorderWritesIsNamedAndTheHeadersHold) {
    // Infinity, NaN, 1.2e80 and a negative rate are each reported once, and the headers' 1000 Hz
    // stands for both channels.
    for (const double given : {std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), 1.2e80, -5.0}) {
        SevBlockFiles block;
        GroupSevFiles({Found("LFP1", 1, 0), Found("LFP1", 2, 0)}, {{"LFP1", given}}, block);
        const SevStoreFiles* store = block.Find(StoreCodeFromBytes("LFP1"));
        ASSERT_NE(store, nullptr);
        EXPECT_DOUBLE_EQ(store->Rate, 1000.0) << given;
        EXPECT_EQ(store->Channels.size(), 2u) << given;
        ASSERT_EQ(block.Problems.size(), 1u) << given;
        EXPECT_TRUE(block.Problems[0].Words.StartsWith(
            "the block's .Tbk gives LFP1 a rate no recorder writes ("))
            << block.Problems[0].Words;
        EXPECT_TRUE(
            block.Problems[0].Words.EndsWith(" Hz), so LFP1 keeps the rate of its .sev headers"))
            << block.Problems[0].Words;
    }
}

TEST(SevLogsJoined, GapsOfEveryHourInTheOrderOfTheirSamples) {
    // As a folder lists them: "LFP1-1h_log.txt" before "LFP1_log.txt".
    SevHourLog later;
    later.Hour = 1;
    later.Log.StartSample = 3601; // a later hour's start says nothing of the recording's
    later.Log.Gaps = {{450, 1000}};
    SevHourLog first;
    first.Log.StartSample = 1;
    first.Log.Gaps = {{202, 302}};
    // Hour 1's log comes first in the input. The joined start is hour 0's sample 1, and the gaps
    // are ordered by Last, 202 before 450.
    const SevLog joined = JoinSevLogs({later, first});
    EXPECT_EQ(joined.StartSample, 1u);
    ASSERT_EQ(joined.Gaps.size(), 2u);
    EXPECT_EQ(joined.Gaps[0].Last, 202u);
    EXPECT_EQ(joined.Gaps[1].Last, 450u);

    // 600 samples saved: 1 to 202, then 302 to 450 (149), then 1000 on (600 - 202 - 149 = 249).
    const std::vector<SevRun> runs = SevRuns(joined, 600);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].FirstSaved, 202u);
    EXPECT_EQ(runs[1].FirstNumber, 302u);
    EXPECT_EQ(runs[1].Count, 149u);
    // 351 = 202 + 149, the samples saved before the third run.
    EXPECT_EQ(runs[2].FirstSaved, 351u);
    EXPECT_EQ(runs[2].FirstNumber, 1000u);
    EXPECT_EQ(runs[2].Count, 249u);

    // With no logs the start is sample 1, as for an empty log.
    EXPECT_EQ(JoinSevLogs({}).StartSample, 1u);
}

} // namespace
