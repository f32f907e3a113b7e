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
        EXPECT_EQ(text.substr(0, text.find('\n')), c.FirstLine);
    }
}

} // namespace
