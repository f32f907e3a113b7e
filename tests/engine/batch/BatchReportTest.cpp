#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/NameOrder.h"
#include "engine/batch/BatchReport.h"

namespace {

// A batch's blocks as they were met, each with its reason ("" for one that was converted) and
// the checks that failed for it.
struct Block {
    std::string Name;
    std::string Reason;
    std::vector<FailedCheckTally::Check> Checks = {};
};

std::string ReportOf(int blockCount, const std::vector<Block>& blocks) {
    BatchReport report(blockCount);
    for (const Block& block : blocks) {
        report.StartBlock(block.Name, block.Name + ".plx");
        report.AddChecks(block.Checks);
        if (!block.Reason.empty()) {
            report.NotConverted(block.Reason);
        }
    }
    return report.Text().ToStdString();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(NameOrder, NumbersInNamesCountAsNumbersAndCaseDoesNotMatter) {
    std::vector<wxString> names = {"Block-10",
                                   "block-3",
                                   "Block-2",
                                   "Block-2b",
                                   "notes",
                                   "Block-1",
                                   "Rat10-Day1",
                                   "Rat9-Day2",
                                   "Block-02",
                                   "Block-100",
                                   wxString::FromUTF8("\xc3\x84rger"),
                                   "Block",
                                   "B",
                                   "Block-999999999999999999999",
                                   "a"};
    std::sort(names.begin(), names.end(), NaturallyBefore);
    const std::vector<wxString> expected = {"a",
                                            "B",
                                            "Block",
                                            "Block-1",
                                            "Block-02",
                                            "Block-2",
                                            "Block-2b",
                                            "block-3",
                                            "Block-10",
                                            "Block-100",
                                            "Block-999999999999999999999",
                                            "notes",
                                            "Rat9-Day2",
                                            "Rat10-Day1",
                                            wxString::FromUTF8("\xc3\x84rger")};
    EXPECT_EQ(names, expected);
}

TEST(NameOrder, TheNextNameOfASeriesCountsItsLastNumberUp) {
    const std::pair<wxString, wxString> cases[] = {
        {"Block-9", "Block-10"},          {"B-009", "B-010"},       {"B-099", "B-100"}, {"7", "8"},
        {"Rat1-Block-2", "Rat1-Block-3"}, {"Block-1x", "Block-2x"}, {"Notes", ""},
    };
    for (const auto& [name, next] : cases) {
        EXPECT_EQ(NextNumberedName(name), next) << name;
    }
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
        const wxString path = c.Reason.Contains("it's") ? wxString("/t/it's B.plx") : plx;
        report.StartBlock("B", path);
        report.AddMessage(c.Message, c.SystemError);
        report.NotConverted(c.Reason);
        const wxString text = report.Text();
        EXPECT_EQ(text.Contains("\n    can't"), c.Shown) << text;
        EXPECT_FALSE(text.Contains(".partial")) << text;
    }
}

// Every block that was not converted is named, in the order of names: the first dozen with
// all there is to say, the others on one line for each reason, a series of numbered names as
// one.
TEST(BatchReport, BlocksAfterTheFirstDozenAreNamedByReasonInNameOrder) {
    const std::string noData = "no data file (.tev) in the folder";
    const FailedCheckTally::Check check{FailedCheckId::SpikeWaveformIsFloat,
                                        "ConvertBlock", "0==db.format", 3};
    std::vector<Block> blocks;
    // As a folder lists them: in no order.
    for (int n : {31, 7,  22, 3,  40, 12, 5,  19, 28, 1,  36, 9,  14, 25, 2,  33, 17, 11, 38, 4,
                  21, 30, 8,  15, 26, 6,  35, 10, 18, 39, 24, 13, 29, 16, 37, 20, 27, 32, 23, 34}) {
        const std::string name = "Block-" + std::to_string(n);
        if (n == 27) {
            blocks.push_back({name, "cannot open the index file /t/" + name + "/x.tsq"});
        } else if (n == 30 || n == 34) {
            blocks.push_back({name, "", {check}});
        } else if (n != 1 && n != 21) {
            blocks.push_back({name, noData});
        } else {
            blocks.push_back({name, ""});
        }
    }
    blocks.push_back({"notes", noData});
    std::string expected = "37 of 41 blocks were not converted.\n";
    for (int n = 2; n <= 13; ++n) {
        expected += "\nBlock-" + std::to_string(n) + " was not converted: " + noData + ".\n";
    }
    expected += "\n"
                "Block-14 to Block-20, Block-22 to Block-26, Block-28, Block-29, Block-31 to "
                "Block-33, Block-35 to Block-40, notes were not converted: " +
                noData +
                ".\n"
                "Block-27 was not converted: cannot open the index file /t/Block-27/x.tsq.\n"
                "Block-30, Block-34 were converted, with failed checks, warnings or messages not "
                "shown here.";
    EXPECT_EQ(ReportOf(41, blocks), expected);
}

// Dozens of blocks whose names form no series still fit: each one is named.
TEST(BatchReport, DozensOfBlocksAreAllNamed) {
    const std::string reasons[] = {"no data file (.tev) in the folder",
                                   "no index file (.tsq) in the folder",
                                   "its only index file, .x.tsq, is hidden"};
    std::vector<Block> blocks;
    for (int n = 0; n < 80; ++n) {
        blocks.push_back({"Rat" + std::to_string(n * 37 % 101) + "-Day" + std::to_string(n % 9),
                          reasons[n % 3]});
    }
    const std::string text = ReportOf(80, blocks);
    std::set<std::string> named;
    for (const std::string& line : Lines(text)) {
        const std::string names = line.substr(0, std::min(line.find(" was "), line.find(" were ")));
        for (size_t start = 0; start < names.size();) {
            const size_t end = std::min(names.find(", ", start), names.size());
            named.insert(names.substr(start, end - start));
            start = end + 2;
        }
    }
    for (const Block& block : blocks) {
        EXPECT_EQ(named.count(block.Name), 1u) << block.Name << "\n" << text;
    }
    EXPECT_EQ(text.find(" more"), std::string::npos) << text;
}

// Thousands of blocks that fail for many reasons, with long names of no series, and messages: the
// box stays the height of a screen (lines wrap at about 70 characters), naming as many blocks as
// fit and counting the others, so that every block is named or counted.
TEST(BatchReport, AbsurdlyManyBlocksAreCountedBeyondTheNamesThatFit) {
    BatchReport report(5000);
    for (int n = 5000; n > 0; --n) {
        const std::string name = "Rat" + std::to_string(n) + "-Session-" + std::to_string(n % 7);
        report.StartBlock(name, name + ".plx");
        report.AddMessage("can't open file '/data/tank/" + name + "/x.tsq' (not a file on a disk)");
        report.NotConverted("cannot open the index file /data/tank/" + name + "/x.tsq");
    }
    const std::string text = report.Text().ToStdString();
    const std::vector<std::string> lines = Lines(text);
    EXPECT_EQ(lines.front(), "5 000 of 5 000 blocks were not converted.");
    EXPECT_EQ(lines[2].rfind("Rat1-Session-1 was not converted: cannot open the index file", 0),
              0u);
    size_t height = 0;
    size_t named = 0;
    size_t counted = 0;
    for (const std::string& line : lines) {
        height += std::max<size_t>(1, (line.size() + 69) / 70);
        const size_t verb = std::min(line.find(" was "), line.find(" were "));
        if (line.rfind("Rat", 0) != 0 || verb == std::string::npos) {
            continue;
        }
        const std::string names = line.substr(0, verb);
        for (size_t at = 0; (at = names.find("Rat", at)) != std::string::npos; at += 3) {
            ++named;
        }
        const size_t more = names.find(" more");
        if (more != std::string::npos) {
            std::string figure =
                names.substr(names.rfind(" and ") + 5, more - names.rfind(" and ") - 5);
            figure.erase(std::remove(figure.begin(), figure.end(), ' '), figure.end());
            counted += std::stoul(figure);
        }
    }
    EXPECT_LT(height, 52u) << text;
    EXPECT_EQ(named + counted, 5000u) << text;
    EXPECT_GT(named, 20u) << text;
    EXPECT_NE(text.find(" were not converted, for other reasons."), std::string::npos) << text;
}

} // namespace

namespace {

BlockReport Folder(const char* name, BlockFate fate, const char* reason, bool holdsBlockFiles,
                   std::vector<FailedCheckTally::Check> checks = {}) {
    BlockReport block;
    block.Folder = wxString("/t/") + name;
    block.Name = name;
    block.PlxPath = block.Folder + ".plx";
    block.Fate = fate;
    block.Reason = reason;
    block.CountsAsBlock = holdsBlockFiles || fate != BlockFate::NotABlock;
    block.Checks = std::move(checks);
    return block;
}

} // namespace

// Vorlend's box from the batch's value: a kept PLX file is no failure but a block of the batch;
// a folder of the tank that holds nothing of a block is not mentioned, though the chosen folder
// always is.
TEST(BatchReportOfABatch, NamesTheBlocksNotConvertedAndLeavesOutFoldersThatAreNoBlocks) {
    struct Case {
        const char* Name;
        bool AllBlocks;
        std::vector<BlockReport> Blocks;
        wxString NothingToConvert;
        std::string Text;
    };
    const Case cases[] = {
        {"a tank",
         true,
         {Folder("A", BlockFate::Converted, "", false),
          Folder("B", BlockFate::SkippedByChoice, "the user chose to keep /t/B.plx", false),
          Folder("C", BlockFate::NotABlock, "no data file (.tev) in the folder", true),
          Folder("D", BlockFate::NotABlock,
                 "no index file (.tsq) or data file (.tev) in the folder", false),
          Folder("E", BlockFate::Failed, "the folder cannot be read (Permission denied)", false),
          Folder("F", BlockFate::Converted, "", false,
                 {{FailedCheckId::SamplesWritten, "Write", "nBytesInWaveform==cnt", 3}}),
          Folder("G", BlockFate::NotStarted, "not started, as the batch was stopped", false)},
         "",
         "3 of 6 blocks were not converted.\n\n"
         "C was not converted: no data file (.tev) in the folder.\n\n"
         "E was not converted: the folder cannot be read (Permission denied).\n\n"
         "F was converted, but:\n"
         "    F's PLX file would not take the samples of 3 data blocks: the disk may be full.\n\n"
         "G was not converted: not started, as the batch was stopped."},
        {"the chosen folder",
         false,
         {Folder("D", BlockFate::NotABlock,
                 "no index file (.tsq) or data file (.tev) in the folder", false)},
         "",
         "D was not converted: no index file (.tsq) or data file (.tev) in the folder."},
        {"a tank without blocks",
         true,
         {Folder("D", BlockFate::NotABlock,
                 "no index file (.tsq) or data file (.tev) in the folder", false)},
         "no block folder (a folder holding a .tsq and a .tev file) was found in /t",
         "No block folder (a folder holding a .tsq and a .tev file) was found in /t."},
        {"all converted, one kept",
         true,
         {Folder("A", BlockFate::Converted, "", false),
          Folder("B", BlockFate::SkippedByChoice, "the user chose to keep /t/B.plx", false)},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ConversionBatchReport batch;
        batch.AllBlocks = c.AllBlocks;
        batch.Blocks = c.Blocks;
        batch.NothingToConvert = c.NothingToConvert;
        const BatchReport report = BatchReport::Of(batch);
        EXPECT_EQ(report.Text().ToStdString(), c.Text);
        EXPECT_EQ(report.Empty(), c.Text.empty());
    }
}

TEST(BatchReportOfABatch, MessagesStayWithTheirBlockAndTheBatchsOwnComeFirst) {
    ConversionBatchReport batch;
    batch.AllBlocks = true;
    batch.Messages = {{"the tank's own message", ""}};
    BlockReport failed =
        Folder("B-2", BlockFate::Failed, "cannot open the data file /t/B-2/x.tev", false);
    failed.Messages = {
        {"can't open file '/t/B-2/x.tev' (error 13: Permission denied)", "Permission denied"},
        {"something else", ""}};
    batch.Blocks = {Folder("B-1", BlockFate::Converted, "", false), failed};
    EXPECT_EQ(BatchReport::Of(batch).Text().ToStdString(),
              "1 of 2 blocks was not converted.\n\n"
              "    the tank's own message.\n\n"
              "B-2 was not converted: cannot open the data file /t/B-2/x.tev.\n"
              "    can't open file '/t/B-2/x.tev' (error 13: Permission denied).\n"
              "    something else.");
}

// A block converted all the same from an index that looks damaged: no failure, but the user is
// told what was found, each warning a sentence of its own.
TEST(BatchReportOfABatch, WarningsOfABlockConvertedAllTheSameAreTold) {
    ConversionBatchReport batch;
    batch.AllBlocks = true;
    BlockReport cut = Folder("Cut", BlockFate::Converted, "", false);
    cut.Warnings = {"the index ends 17 bytes into a record",
                    "the block has no end mark: it may still have been recording"};
    batch.Blocks = {cut, Folder("Sound", BlockFate::Converted, "", false)};
    const BatchReport report = BatchReport::Of(batch);
    EXPECT_EQ(report.Text().ToStdString(),
              "Cut was converted, but:\n"
              "    the index ends 17 bytes into a record.\n"
              "    the block has no end mark: it may still have been recording.");
    EXPECT_FALSE(report.HasFailures());
    EXPECT_FALSE(report.Empty());
}
