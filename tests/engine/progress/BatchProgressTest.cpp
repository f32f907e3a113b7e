#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "engine/progress/BatchProgress.h"

using namespace std::chrono_literals;
using testkit::FakeClock;

namespace {

constexpr int kBar = 1000; // the progress window's scale

// The bar after each block of a batch run to its end, block by block.
std::vector<int> BarAfterEachBlock(const std::vector<uint64_t>& blocks) {
    FakeClock clock;
    BatchProgress progress(clock);
    progress.Plan(blocks);
    std::vector<int> bars;
    for (size_t n = 0; n < blocks.size(); ++n) {
        progress.StartNext();
        progress.ItemAt(100);
        bars.push_back(progress.Share(kBar));
    }
    return bars;
}

} // namespace

TEST(BatchProgress, TheBarMovesWithEachBlocksBytesAndFillsOnlyWithTheLast) {
    struct Case {
        std::vector<uint64_t> Blocks;
        std::vector<int> Bars;
    };
    const Case cases[] = {
        // A huge block between small ones moves the bar by its weight, not by one block's share.
        {{1'000, 10, 100'000'000, 10}, {0, 0, 999, 1000}},
        {{100'000'000, 10, 1'000}, {999, 999, 1000}},
        {{300, 100, 600}, {300, 400, 1000}},
        // Beyond 4 GiB and 32-bit products.
        {{6'000'000'000, 2'000'000'000}, {750, 1000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BarAfterEachBlock(c.Blocks), c.Bars) << testing::PrintToString(c.Blocks);
    }
}

TEST(BatchProgress, ABlockJustStartedHasDoneNothingOfItsOwn) {
    FakeClock clock;
    BatchProgress progress(clock);
    progress.Plan({5'000, 5'000});
    progress.StartNext();
    EXPECT_EQ(progress.Share(kBar), 0); // not one block of two: half way
    progress.ItemAt(40);
    EXPECT_EQ(progress.Share(kBar), 200);
    progress.StartNext(); // the first block ended at 40 %: it is over all the same
    EXPECT_EQ(progress.Share(kBar), 500);
    progress.ItemAt(99);
    EXPECT_EQ(progress.Share(kBar), 995);
}

TEST(BatchProgress, ABlockLeftOutLeavesTheTotal) {
    FakeClock clock;
    BatchProgress progress(clock);
    progress.Plan({100, 700, 100});
    progress.StartNext();
    progress.ItemAt(100);
    progress.LeaveOutNext(); // its PLX file is kept
    EXPECT_EQ(progress.BytesTotal(), 200u);
    EXPECT_EQ(progress.Share(kBar), 500);
    progress.StartNext();
    progress.ItemAt(100);
    EXPECT_EQ(progress.Share(kBar), kBar);
}

TEST(BatchProgress, SaysHowLongIsLeftOnceItCanAndNotWhileTheUserIsAsked) {
    FakeClock clock;
    BatchProgress progress(clock);
    progress.Plan({60'000, 60'000});
    progress.StartNext();
    clock.Advance(1s);
    progress.ItemAt(1);
    EXPECT_EQ(progress.TimeLeftWords(), "");
    clock.Advance(29s);
    progress.ItemAt(50); // a quarter of the batch in 30 s
    EXPECT_EQ(progress.TimeLeftEstimate(), 90s);
    EXPECT_EQ(progress.TimeLeftWords(), "about 2 minutes left");
    progress.ItemAt(100);
    progress.PauseClock();
    clock.Advance(1h); // the overwrite question of the second block, answered after lunch
    progress.ResumeClock();
    progress.StartNext();
    clock.Advance(30s);
    progress.ItemAt(50);
    // Counted with the hour: about 20 minutes. Without it: well under a minute.
    ASSERT_TRUE(progress.TimeLeftEstimate());
    EXPECT_LE(*progress.TimeLeftEstimate(), 60s);
}
