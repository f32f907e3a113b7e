// The within-file gauge: pass 1 moves it to 50, pass 2 to 100, by record positions.
#include <random>

#include <wx/filefn.h>

#include "engine/progress/ProgressPacer.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::TankBuilder;

class FileGauge : public ConversionTest {};

TEST_F(FileGauge, ReportsAfterTakenAndOtherRecordsButNotAfterPassedOverOnes) {
    TankBuilder tank;
    tank.AddSnip("eNeu", 1, 0, 1.0, {0.f}); // taken: 40 of 320 bytes, 12 %
    tank.AddMark(1.0, 1);                   // another type: 25 %
    tank.AddSnip("Snp2", 1, 0, 1.0, {0.f}); // passed over: 37 % never shows
    tank.AddSnip("eNeu", 9, 0, 1.0, {0.f}); // no selection entry: 50 % never shows
    Settings.SpikeStore = SpikeStore();
    Progress.LastPercent = 12; // the previous block's last figure is not reset
    ASSERT_TRUE(Convert(tank).Completed);
    EXPECT_EQ(Progress.ByteTotal, 320u);
    // Pass 2 counts the index length in: 200 of 320 is 62 %, 240 is 75 %.
    EXPECT_EQ(Progress.Shown, (std::vector<int32_t>{25, 62, 75}));
    EXPECT_EQ(Progress.LastPercent, 75);
}

TEST_F(FileGauge, EveryWholePercentageOnceInOrder) {
    TankBuilder tank;
    for (int i = 0; i < 1000; ++i) {
        tank.AddStrobe("Strb", 1.0 + i, i);
    }
    Settings.EventStores = {EventStore()};
    ASSERT_TRUE(Convert(tank).Completed);
    std::vector<int32_t> expected;
    for (int32_t percent = 1; percent <= 100; ++percent) {
        expected.push_back(percent);
    }
    EXPECT_EQ(Progress.Shown, expected); // 0 is where the gauge stood already
}

// An empty index has none of the chosen stores: the block fails without a report of progress.
TEST_F(FileGauge, AnEmptyIndexFailsWithoutReports) {
    Settings.SpikeStore = SpikeStore();
    const ConversionResult result = Convert(TankBuilder{});
    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(result.Failure, "the block has no store eNeu; no PLX file was written");
    EXPECT_EQ(Progress.ByteTotal, 0u);
    EXPECT_TRUE(Progress.Shown.empty());
    EXPECT_FALSE(wxFileExists(Settings.PlxPath));
}

TEST(ProgressPacer, ShowsExactlyWhatAReportAfterEveryRecordShows) {
    std::mt19937_64 random(7);
    for (uint64_t total : {uint64_t{1}, uint64_t{3}, uint64_t{80}, uint64_t{12345},
                           uint64_t{10} << 30, ~uint64_t{0} / 2}) {
        for (int32_t startPercent : {0, 50, 100}) {
            RecordedProgress direct;
            RecordedProgress paced;
            direct.ByteTotal = paced.ByteTotal = total;
            direct.LastPercent = paced.LastPercent = startPercent;
            ProgressPacer pacer(paced);
            std::uniform_int_distribution<uint64_t> step(1, total / 150 + 2);
            for (uint64_t done = 0; done <= total + total / 10; done += step(random)) {
                direct.Report(done);
                pacer.Report(done);
            }
            EXPECT_EQ(paced.Shown, direct.Shown) << total << " from " << startPercent;
            EXPECT_EQ(paced.LastPercent, direct.LastPercent);
        }
    }
}
