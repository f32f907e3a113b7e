#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "engine/progress/TimeLeft.h"

using namespace std::chrono_literals;
using testkit::FakeClock;

namespace {

struct TooEarly {
    const char* Name;
    std::chrono::milliseconds Worked;
    uint64_t Done; // of 10'000 bytes
};

class TimeLeftTooEarly : public testing::TestWithParam<TooEarly> {};

} // namespace

TEST_P(TimeLeftTooEarly, GivesNoFigure) {
    FakeClock clock;
    TimeLeft timeLeft(clock);
    timeLeft.Start();
    clock.Advance(GetParam().Worked);
    EXPECT_EQ(timeLeft.Update(GetParam().Done, 10'000), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(BeforeAFewSecondsOrAFewPerCent, TimeLeftTooEarly,
                         testing::Values(TooEarly{"NothingDoneYet", 10s, 0},
                                         TooEarly{"ASecondAndOnePerCent", 1s, 100},
                                         TooEarly{"JustBeforeBothMarks", 2999ms, 299},
                                         TooEarly{"NoTimeHasPassed", 0ms, 5'000}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(TimeLeft, GivesAFigureOnceAFewSecondsOrAFewPerCentAreDone) {
    for (const auto& [worked, done] : {std::pair{3000ms, uint64_t{1}}, {500ms, uint64_t{300}}}) {
        FakeClock clock;
        TimeLeft timeLeft(clock);
        timeLeft.Start();
        clock.Advance(worked);
        EXPECT_NE(timeLeft.Update(done, 10'000), std::nullopt) << worked.count() << " ms";
    }
}

TEST(TimeLeft, ASteadyRateGivesTheTrueFigureCountingDownSecondBySecond) {
    FakeClock clock;
    TimeLeft timeLeft(clock);
    timeLeft.Start();
    // 100 bytes a second of 60'000: ten minutes in all.
    for (int second = 1; second <= 600; ++second) {
        clock.Advance(1s);
        const auto left = timeLeft.Update(static_cast<uint64_t>(second) * 100, 60'000);
        if (second >= 3) {
            ASSERT_EQ(left, std::chrono::seconds(600 - second)) << "after " << second << " s";
        }
    }
}

TEST(TimeLeft, AnUnevenRateNeverMakesTheFigureRise) {
    FakeClock clock;
    TimeLeft timeLeft(clock);
    timeLeft.Start();
    // Blocks of different kinds of records: 60 and 140 bytes a second by turns, 100 on average.
    uint64_t done = 0;
    std::optional<std::chrono::seconds> last;
    for (int second = 1; second <= 500; ++second) {
        clock.Advance(1s);
        done += (second / 20) % 2 ? 140 : 60;
        const auto left = timeLeft.Update(done, 60'000);
        if (left && last) {
            ASSERT_LE(*left, *last) << "after " << second << " s";
        }
        last = left ? left : last;
    }
    ASSERT_TRUE(last);
    EXPECT_NEAR(static_cast<double>(last->count()), 100.0, 15.0);
}

TEST(TimeLeft, TimeSpentWaitingForTheUserIsNotWork) {
    FakeClock clock;
    TimeLeft timeLeft(clock);
    timeLeft.Start();
    clock.Advance(30s);
    ASSERT_EQ(timeLeft.Update(300, 1000), 70s);
    timeLeft.Pause();
    clock.Advance(10min); // a question on screen while the user is away
    timeLeft.Resume();
    EXPECT_EQ(timeLeft.Update(300, 1000), 70s);
    clock.Advance(10s);
    EXPECT_EQ(timeLeft.Update(400, 1000), 60s);
}

TEST(TimeLeft, AFigureFollowsWorkThatSlowsDownForGood) {
    FakeClock clock;
    TimeLeft timeLeft(clock);
    timeLeft.Start();
    uint64_t done = 0;
    std::optional<std::chrono::seconds> atOneMinute;
    std::optional<std::chrono::seconds> left;
    for (int second = 1; second <= 240; ++second) {
        clock.Advance(1s);
        done += second <= 60 ? 100 : 50; // a network share that got slow
        left = timeLeft.Update(done, 60'000);
        if (second == 60) {
            atOneMinute = left;
        }
    }
    ASSERT_EQ(atOneMinute, 540s);
    // Counting down alone would say 360 s; at 50 bytes a second 900 s are left.
    EXPECT_GT(*left, 600s);
}

namespace {

struct Wording {
    std::chrono::seconds Left;
    const char* Words;
};

class TimeLeftWords : public testing::TestWithParam<Wording> {};

} // namespace

TEST_P(TimeLeftWords, RoundsToWhatMattersAtThatLength) {
    EXPECT_EQ(TimeLeftInWords(GetParam().Left), GetParam().Words) << GetParam().Left.count();
}

INSTANTIATE_TEST_SUITE_P(
    SecondsMinutesHours, TimeLeftWords,
    testing::Values(Wording{0s, "a few seconds left"}, Wording{4s, "a few seconds left"},
                    Wording{5s, "about 10 seconds left"}, Wording{44s, "about 40 seconds left"},
                    Wording{54s, "about 50 seconds left"}, Wording{55s, "about 1 minute left"},
                    Wording{89s, "about 1 minute left"}, Wording{90s, "about 2 minutes left"},
                    Wording{59min + 29s, "about 59 minutes left"},
                    Wording{59min + 30s, "about 1 hour left"},
                    Wording{1h + 4min + 59s, "about 1 hour left"},
                    Wording{1h + 5min, "about 1 hour 10 minutes left"},
                    Wording{2h + 2min, "about 2 hours left"},
                    Wording{9h + 54min, "about 9 hours 50 minutes left"},
                    Wording{9h + 55min, "about 10 hours left"},
                    Wording{14h + 24min, "about 14 hours left"}));
