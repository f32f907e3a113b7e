/*
 * Checks that each failed-check id has a unique key that maps back to it. Without a tally every
 * report reaches the handler; inside a tally each distinct check is reported once and its repeats
 * are counted. A nested tally keeps its own checks and its own stop request until it ends.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CheckCapture.h"
#include "base/FailedCheck.h"

namespace {

TEST(FailedCheck, EachCheckHasAKeyOfItsOwnThatLeadsBackToIt) {
    std::set<std::string> keys;
    for (int n = 0; n < kFailedCheckIdCount; ++n) {
        const auto id = static_cast<FailedCheckId>(n);
        // The insert fails on a repeated key, and the streamed key names the repeat.
        EXPECT_TRUE(keys.insert(CheckKey(id)).second) << CheckKey(id);
        EXPECT_STRNE(ConditionOf(id), "");
        FailedCheckId found = FailedCheckId::SampleFormatKnown;
        ASSERT_TRUE(FailedCheckOfKey(CheckKey(id), found)) << CheckKey(id);
        EXPECT_EQ(found, id);
    }
    FailedCheckId found{};
    // The toolkit's own checks pass their condition as the message: no key of ours.
    EXPECT_FALSE(FailedCheckOfKey("nBytesInWaveform==cnt", found));
    EXPECT_FALSE(FailedCheckOfKey("", found));
}

TEST(FailedCheck, WithoutATallyEveryFailureIsReported) {
    testkit::CheckCapture capture;
    for (int n = 0; n < 3; ++n) {
        REPORT_FAILED_CHECK("WriteSpike", FailedCheckId::SpikeWaveformRead);
    }
    // The capture counts by condition text; SpikeWaveformRead reports as "nBytesInWaveform==cnt".
    EXPECT_EQ(capture.Count("nBytesInWaveform==cnt"), 3u);
    // A stop request needs a current tally to hold it.
    EXPECT_FALSE(StopAskedAtFailedCheck());
    AskToStopAtFailedCheck(); // no work at hand to stop: nothing happens
    EXPECT_FALSE(StopAskedAtFailedCheck());
}

TEST(FailedCheck, ATallyReportsEachCheckOnceAndCountsItsRepeats) {
    testkit::CheckCapture capture;
    FailedCheckTally tally(FailedCheckSubject{"Block-1", "b.tsq", "b.tev", "b.plx"});
    for (int n = 0; n < 1000; ++n) {
        REPORT_FAILED_CHECK("WriteSpike", FailedCheckId::SpikeWaveformRead);
    }
    // The same condition in another function, and another check: each is a check of its own.
    REPORT_FAILED_CHECK("WriteSamples", FailedCheckId::SamplesWritten);
    REPORT_FAILED_CHECK("WriteSpike", FailedCheckId::SpikeWaveformIsFloat);
    // Of 1002 reports, only three reach the handler: the first of each distinct function and
    // check.
    ASSERT_EQ(capture.Checks().size(), 3u);
    EXPECT_EQ(capture.Checks()[0].Function, "WriteSpike");
    ASSERT_EQ(tally.Checks().size(), 3u);
    EXPECT_EQ(tally.Checks()[0].Id, FailedCheckId::SpikeWaveformRead);
    // The first report plus its 999 repeats.
    EXPECT_EQ(tally.Checks()[0].Count, 1000u);
    EXPECT_EQ(tally.Checks()[1].Id, FailedCheckId::SamplesWritten);
    EXPECT_EQ(tally.Checks()[1].Count, 1u);
    // The third check is SpikeWaveformIsFloat, whose condition text is "0==db.format".
    EXPECT_EQ(tally.Checks()[2].Condition, "0==db.format");
    EXPECT_EQ(FailedCheckTally::Current()->Subject().Block, "Block-1");
}

TEST(FailedCheck, ANestedTallyTakesOverUntilItEndsAndAStopIsAskedOfTheWorkAtHand) {
    testkit::CheckCapture capture;
    FailedCheckTally outer;
    REPORT_FAILED_CHECK("Outer", FailedCheckId::SampleFormatKnown);
    {
        FailedCheckTally inner(FailedCheckSubject{"Block-2", "", "", ""});
        EXPECT_EQ(FailedCheckTally::Current(), &inner);
        // The inner tally has not seen this check, so the handler is called a second time.
        REPORT_FAILED_CHECK("Outer", FailedCheckId::SampleFormatKnown); // new to this tally
        AskToStopAtFailedCheck();
        EXPECT_TRUE(StopAskedAtFailedCheck());
        EXPECT_EQ(inner.Checks().size(), 1u);
    }
    EXPECT_EQ(FailedCheckTally::Current(), &outer);
    // The stop request ended with the inner tally.
    EXPECT_FALSE(StopAskedAtFailedCheck()); // the stop was the inner work's
    REPORT_FAILED_CHECK("Outer", FailedCheckId::SampleFormatKnown);
    // The outer count is two, from before and after the inner tally; the inner tally's report is
    // not added to it.
    EXPECT_EQ(outer.Checks().front().Count, 2u);
    // The handler saw the outer report and the inner one; the third report was an outer repeat.
    EXPECT_EQ(capture.Count("Uknown data format"), 2u);
}

} // namespace
