/*
 * Tests the text a BatchReport builds for a batch. ReportOf replays blocks in the order they were
 * met: StartBlock for each, then NotConverted for those that have a reason, and finally Text. The
 * first test checks the count and wording of the opening line. The second checks when a file-layer
 * message, added with AddMessage before the reason is known, is still printed under its block, and
 * that no temporary ".partial" name ever reaches the text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/BatchReport.h"

namespace {

// A batch's blocks as they were met, each with its reason ("" for one that was converted).
struct Block {
    const char* Name;
    const char* Reason;
};

// The PLX path given to StartBlock is the block's name plus ".plx". A block with an empty reason
// is only started, so it counts as converted.
std::string ReportOf(int blockCount, const std::vector<Block>& blocks) {
    BatchReport report(blockCount);
    for (const Block& block : blocks) {
        report.StartBlock(block.Name, wxString(block.Name) + ".plx");
        if (*block.Reason) {
            report.NotConverted(block.Reason);
        }
    }
    return report.Text().ToStdString();
}

// The wording follows the number of failed blocks: 1 failed gives "was", 2 give "were". A batch of
// one block names the block and its reason instead of giving a count.
TEST(BatchReport, TheFirstLineCountsTheBlocksThatWereNotConverted) {
    const struct {
        int BlockCount;
        std::vector<Block> Blocks;
        std::string FirstLine;
    } cases[] = {
        {2,
         {{"B1", "no index file (.tsq) in the folder"}, {"B2", ""}},
         "1 of 2 blocks was not converted."},
        {3,
         {{"B1", "no index file (.tsq) in the folder"}, {"B2", "x"}, {"B3", ""}},
         "2 of 3 blocks were not converted."},
        // One block alone needs no count.
        {1,
         {{"B1", "no index file (.tsq) in the folder"}},
         "B1 was not converted: no index file (.tsq) in the folder."},
    };
    for (const auto& c : cases) {
        const std::string text = ReportOf(c.BlockCount, c.Blocks);
        // When the text has no newline, find returns npos and substr takes the whole text, so a
        // one-line report is compared in full.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.FirstLine);
    }
}

// A message of the file layer is shown under its block unless it only repeats what the block's
// reason says already: the same system error, about the same file.
TEST(BatchReport, AToolkitMessageThatRepeatsTheReasonIsNotShownAgain) {
    const wxString plx = "/t/B.plx";
    const struct {
        const char* Name;
        wxString Reason;
        wxString Message;
        wxString SystemError;
        bool Shown;
    } cases[] = {
        {"the temporary file, named by the PLX file, with the reason's error",
         "cannot create a file beside /t/B.plx: Permission denied",
         "can't create file '/t/B.plx.partial-Ab12Cd' (error 13: Permission denied)",
         "Permission denied", false},
        {"the reason's error for a file the reason does not name",
         "cannot create a file beside /t/B.plx: Permission denied",
         "can't open file '/t/B/x.tsq' (error 13: Permission denied)", "Permission denied", true},
        {"the reason's file with the system's reason it lacks",
         "cannot open the index file /t/B/x.tsq",
         "can't open file '/t/B/x.tsq' (error 2: No such file or directory)",
         "No such file or directory", true},
        {"another error for the reason's file",
         "writing the PLX file failed (Input/output error); no PLX file was written",
         "can't write to file '/t/B.plx' (error 28: No space left on device)",
         "No space left on device", true},
        {"no system error", "cannot open the index file /t/B/x.tsq",
         "can't open file '/t/B/x.tsq' (not a file on a disk)", "", true},
        {"a file whose name holds a quote",
         "cannot create a file beside /t/it's B.plx: Is a folder",
         "can't create file '/t/it's B.plx.partial-Ab12Cd' (error 21: Is a folder)", "Is a folder",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        BatchReport report(1);
        // Only the quote case gives StartBlock a different PLX path, so that the path matches the
        // file named in its reason and message.
        const wxString path = c.Reason.Contains("it's") ? wxString("/t/it's B.plx") : plx;
        report.StartBlock("B", path);
        // The message arrives before NotConverted, so whether it repeats the reason can only be
        // decided once the reason is known.
        report.AddMessage(c.Message, c.SystemError);
        report.NotConverted(c.Reason);
        const wxString text = report.Text();
        // A shown message sits on its own line, indented four spaces under the block. Its presence
        // is tested by that prefix followed by the message's opening word.
        EXPECT_EQ(text.Contains("\n    can't"), c.Shown) << text;
        EXPECT_FALSE(text.Contains(".partial")) << text;
    }
}

} // namespace
