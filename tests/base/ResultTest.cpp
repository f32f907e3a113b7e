/*
 * Checks that Result keeps its step, path, words and system error, and that a failure never passes
 * as done. It also checks that ResultOr carries either a value or the failure that kept it, and
 * that every step has a distinct name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Result.h"

namespace {

TEST(Result, AFailureIsNeverDoneEvenWhenItNamesNoStep) {
    // A default-made Result stands for success.
    EXPECT_TRUE(Result().Ok());
    const Result failed = Result::Failure(Step::Write, "/t/a.plx", "disk full", 28);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.FailedStep(), Step::Write);
    EXPECT_EQ(failed.Path(), "/t/a.plx");
    EXPECT_EQ(failed.Words(), "disk full");
    // The system error number is kept exactly as given.
    EXPECT_EQ(failed.SystemError(), 28);
    // A failure told without its step still fails: it is a check, never "done".
    const Result unnamed = Result::Failure(Step::None, "/t", "counts differ");
    EXPECT_FALSE(unnamed.Ok());
    // A failure given Step::None is recorded as Step::Check, so it still reads as failed.
    EXPECT_EQ(unnamed.FailedStep(), Step::Check);
}

TEST(Result, RewordingKeepsWhatFailedWhereAndTheSystemsReason) {
    const Result reworded =
        Result::Failure(Step::Rename, "/t/x.tsq", "rename failed", 13).Reworded("cannot replace");
    EXPECT_EQ(reworded.FailedStep(), Step::Rename);
    EXPECT_EQ(reworded.Path(), "/t/x.tsq");
    EXPECT_EQ(reworded.SystemError(), 13);
    // Only the words change; step, path and error stay.
    EXPECT_EQ(reworded.Words(), "cannot replace");
}

TEST(ResultOr, HoldsTheValueOrTheFailureThatKeptIt) {
    const ResultOr<std::string> value = std::string("Block-1");
    ASSERT_TRUE(value);
    EXPECT_EQ(value.Value(), "Block-1");
    EXPECT_TRUE(value.Failure().Ok());

    const ResultOr<int> failed = Result::Failure(Step::Read, "/t/b.tev", "short read", 5);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Failure().FailedStep(), Step::Read);
    // A failed ResultOr<int> yields int's default, 0.
    EXPECT_EQ(failed.Value(), 0); // no value read: the type's empty one, never garbage
}

TEST(Result, EveryStepHasAWordOfItsOwn) {
    std::set<std::string> words;
    // This walks every value from None to Stop, so NameOf must give each one its own name and
    // never "?".
    for (int step = static_cast<int>(Step::None); step <= static_cast<int>(Step::Stop); ++step) {
        const std::string word = NameOf(static_cast<Step>(step));
        EXPECT_NE(word, "?") << step;
        EXPECT_TRUE(words.insert(word).second) << word;
    }
}

} // namespace
