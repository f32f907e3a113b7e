/*
 * Tests ProgressDialog's starting state and the top-to-bottom order of its controls. It also tests
 * how Report turns a byte count into a whole percentage of ByteTotal, moving FileGauge only when
 * that percentage differs from LastPercent.
 */
#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "progress/ProgressDialog.h"

TEST(ProgressDialog, StartsWithPlaceholderLabelsEmptyGaugesAndAUsableByteTotal) {
    ProgressDialog progress("Converting...");
    EXPECT_EQ(progress.GetTitle(), "Converting...");
    EXPECT_FALSE(progress.IsShown());
    EXPECT_EQ(progress.BatchLabel->GetLabel(), "Label");
    EXPECT_EQ(progress.ItemLabel->GetLabel(), "Label");
    for (wxGauge* gauge : {progress.BatchGauge, progress.FileGauge}) {
        EXPECT_EQ(gauge->GetRange(), 100);
        EXPECT_EQ(gauge->GetValue(), 0);
        EXPECT_EQ(gauge->GetSize().GetWidth(), 300);
    }
    // ByteTotal starts at 1 rather than 0, so a Report made before a real total is set still has a
    // nonzero divisor.
    EXPECT_EQ(progress.ByteTotal, 1u);
    EXPECT_EQ(progress.LastPercent, 0);
    EXPECT_TRUE(progress.GetIcon().IsOk());
}

TEST(ProgressDialog, ScreenOrderIsBatchLabelBatchGaugeItemLabelFileGauge) {
    ProgressDialog progress("Copying sortcodes...");
    const int batchLabel = progress.BatchLabel->GetPosition().y;
    const int batchGauge = progress.BatchGauge->GetPosition().y;
    const int itemLabel = progress.ItemLabel->GetPosition().y;
    const int fileGauge = progress.FileGauge->GetPosition().y;
    EXPECT_LT(batchLabel, batchGauge);
    EXPECT_LT(batchGauge, itemLabel);
    EXPECT_LT(itemLabel, fileGauge);
}

TEST(ProgressDialog, EngineReportsMoveTheFileGaugeOnlyWhenThePercentageChanges) {
    ProgressDialog progress("Converting...");
    progress.FileGauge->SetValue(100); // the previous item's last value
    progress.LastPercent = 100;
    progress.ByteTotal = 8000;

    // 40 of 8000 bytes is 0.5 %, which truncates to 0. That differs from LastPercent 100, so the
    // gauge is set to 0.
    progress.Report(40); // 0 %: differs from the last shown
    EXPECT_EQ(progress.FileGauge->GetValue(), 0);
    progress.FileGauge->SetValue(7); // a change the engine did not make stays: 0 % is not new
    // 79 of 8000 bytes is still 0 %, equal to LastPercent, so the gauge is left alone and keeps
    // the 7 set by hand.
    progress.Report(79);
    EXPECT_EQ(progress.FileGauge->GetValue(), 7);
    progress.Report(4000);
    EXPECT_EQ(progress.FileGauge->GetValue(), 50);
    EXPECT_EQ(progress.LastPercent, 50);
    progress.Report(8000);
    EXPECT_EQ(progress.FileGauge->GetValue(), 100);
}

TEST(ProgressDialog, FilesBeyondFourGibibytesGiveWholePercentages) {
    ProgressDialog progress("Converting...");
    progress.ByteTotal = 2 * 6'000'000'000ull; // an index read twice
    // 9e9 of 12e9 bytes gives 75 %. Both numbers exceed 32 bits, so the division must be done in
    // 64-bit arithmetic to give this result.
    progress.Report(6'000'000'000ull + 3'000'000'000ull);
    EXPECT_EQ(progress.FileGauge->GetValue(), 75);
}
