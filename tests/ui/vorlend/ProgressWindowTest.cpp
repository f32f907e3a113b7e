// What the progress window shows of a batch, on every platform.
#include <chrono>

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "FakeClock.h"
#include "ui/common/ProgressDialog.h"

// The window shows what the batch's progress makes of the engine's reports: the bytes of the
// batch on the upper gauge, the time left beside the batch line.
TEST(ProgressDialog, ShowsTheBatchByItsBytesAndHowLongIsLeft) {
    testkit::FakeClock clock;
    ProgressDialog progress("Converting...", clock);
    progress.StartBatch({1'000, 3'000});
    progress.StartItem(1, 2, "Block-1");
    EXPECT_EQ(progress.BatchLabel->GetLabel(), "File 1 out of 2");
    EXPECT_EQ(progress.ItemLabel->GetLabel(), "Block-1");
    EXPECT_EQ(progress.BatchGauge->GetRange(), ProgressDialog::kBatchRange);
    EXPECT_EQ(progress.BatchGauge->GetValue(), 0);

    progress.ByteTotal = 100; // the engine's own measure of its block
    clock.Advance(std::chrono::seconds(10));
    progress.Report(100);
    EXPECT_EQ(progress.FileGauge->GetValue(), 100);
    EXPECT_EQ(progress.BatchGauge->GetValue(), 250);
    EXPECT_EQ(progress.TimeLeftLabel->GetLabel(), "about 30 seconds left");

    progress.StartItem(2, 2, "Block-&2");
    EXPECT_EQ(progress.ItemLabel->GetLabelText(), "Block-&2"); // a name, not a mnemonic
    clock.Advance(std::chrono::seconds(15));
    progress.Report(50);
    EXPECT_EQ(progress.BatchGauge->GetValue(), 625);
    EXPECT_EQ(progress.TimeLeftLabel->GetLabel(), "about 20 seconds left");
    // The time left and the batch line share a line without covering each other.
    EXPECT_LE(progress.BatchLabel->GetRect().GetRight(), progress.TimeLeftLabel->GetRect().x);
}
