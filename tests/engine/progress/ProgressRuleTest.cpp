#include <gtest/gtest.h>

#include <vector>

#include "RecordedProgress.h"

using RecordingSink = testkit::RecordedProgress;

TEST(ProgressRule, ShowsOnlyChangedWholePercentages) {
    RecordingSink sink;
    sink.ByteTotal = 400;
    for (uint64_t done = 40; done <= 400; done += 40) {
        sink.Report(done);
    }
    EXPECT_EQ(sink.Shown, (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    sink.Report(400);
    EXPECT_EQ(sink.Shown.size(), 10u);
    EXPECT_EQ(sink.LastPercent, 100);
}

TEST(ProgressRule, TruncatesAndKeepsTheLastPercentAcrossItems) {
    RecordingSink sink;
    sink.ByteTotal = 3;
    sink.Report(1); // 33.3 -> 33
    sink.Report(2); // 66.6 -> 66
    sink.Report(3);
    // A new item starts where the last one ended; the same first figure shows nothing.
    sink.ByteTotal = 1000;
    sink.Report(1000);
    sink.Report(5);
    EXPECT_EQ(sink.Shown, (std::vector<int32_t>{33, 66, 100, 0}));
}

TEST(ProgressRule, FilesBeyondFourGibibytesStayWithinZeroToHundred) {
    RecordingSink sink;
    sink.ByteTotal = 2 * ((uint64_t{1} << 32) * 10 + 123); // twice a 40 GiB index
    sink.Report(sink.ByteTotal / 2);
    sink.Report(sink.ByteTotal - 1);
    sink.Report(sink.ByteTotal);
    EXPECT_EQ(sink.Shown, (std::vector<int32_t>{50, 99, 100}));
}

TEST(ProgressRule, ByteTotalStartsAtOneAndLastPercentAtZero) {
    RecordingSink sink;
    EXPECT_EQ(sink.ByteTotal, 1u);
    EXPECT_EQ(sink.LastPercent, 0);
    sink.ByteTotal = 0; // never a zero divisor, even when a caller sets one
    sink.Report(0);
    EXPECT_TRUE(sink.Shown.empty());
}
