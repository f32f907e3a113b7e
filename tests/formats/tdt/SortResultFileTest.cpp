#include <gtest/gtest.h>

#include <wx/filename.h>

#include "formats/tdt/SortResultFile.h"

TEST(SortResultFileTest, HoldsOneCodePerRecordBetweenTheFirstAndTheLast) {
    SortResult sort;
    sort.ChannelMap[3] = 1;
    sort.Codes = {5, -1, 127};
    const std::vector<unsigned char> bytes = SortResultBytes(sort);
    ASSERT_EQ(bytes.size(), 1024u + 3u);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(bytes[1024], 5);
    EXPECT_EQ(bytes[1025], 0xFF);

    SortResult read;
    wxString reason;
    ASSERT_TRUE(ParseSortResult(bytes, 5, read, reason)) << reason;
    EXPECT_EQ(read.ChannelMap, sort.ChannelMap);
    // Record 0 and record 4 (the last) keep what the index says.
    EXPECT_EQ(SortCodeOfRecord(read, 0, 9), 9);
    EXPECT_EQ(SortCodeOfRecord(read, 1, 9), 5);
    EXPECT_EQ(SortCodeOfRecord(read, 2, 9), -1);
    EXPECT_EQ(SortCodeOfRecord(read, 3, 9), 127);
    EXPECT_EQ(SortCodeOfRecord(read, 4, 9), 9);
}

TEST(SortResultFileTest, RefusesAFileMadeForAnotherIndex) {
    SortResult sort;
    sort.Codes.assign(10, 0);
    const std::vector<unsigned char> bytes = SortResultBytes(sort);
    SortResult read;
    wxString reason;
    for (uint64_t records : {uint64_t{11}, uint64_t{13}, uint64_t{0}}) {
        EXPECT_FALSE(ParseSortResult(bytes, records, read, reason)) << records;
        EXPECT_NE(reason.Find("1034 bytes"), wxNOT_FOUND) << reason;
    }
    EXPECT_TRUE(ParseSortResult(bytes, 12, read, reason));
    EXPECT_FALSE(ParseSortResult({1, 2, 3}, 2, read, reason)); // shorter than the channel map
}

TEST(SortResultFileTest, LivesInTheSortFolderOfTheBlock) {
    const wxString path = SortResultPath("/data/Tank/Block-1", "PLX", "eNeu");
    EXPECT_EQ(wxFileName(path).GetFullName(), "eNeu.SortResult");
    wxFileName expected = wxFileName::DirName("/data/Tank/Block-1");
    expected.AppendDir("sort");
    expected.AppendDir("PLX");
    EXPECT_EQ(wxFileName(path).GetPath(), expected.GetPath());
    EXPECT_EQ(SortFolderPath("/data/Tank/Block-1", "PLX"), expected.GetPath());
}

TEST(SortResultFileTest, AStoreNamedWithASeparatorNamesAFileBelowWithoutAFailedCheck) {
    // Synapse names an epoc's offset store like its onset store with "\" for "/" ("TIG/" and
    // "TIG\"); a damaged index may name a spike store so. The path is joined as TDT's readers
    // join it, and no failed check is raised on the way.
    const wxString sep = wxFileName::GetPathSeparator();
    const wxString folder = SortFolderPath("/data/Tank/Block-1", "PLX");
    EXPECT_EQ(SortResultPath("/data/Tank/Block-1", "PLX", "TI/1"),
              folder + sep + "TI/1.SortResult");
    EXPECT_EQ(SortResultPath("/data/Tank/Block-1", "PLX", "TIG\\"),
              folder + sep + "TIG\\.SortResult");
}
