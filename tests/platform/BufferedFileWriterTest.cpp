/*
 * Checks BufferedFileWriter: bytes written in chunks smaller than, equal to and larger than its
 * buffer reach the file in order, and a write that fails stays recorded, so every later write and
 * flush fails as well.
 */
#include <gtest/gtest.h>

#include <wx/file.h>
#include <wx/log.h>

#include "TankBuilder.h"
#include "platform/BufferedFileWriter.h"
#include "platform/FileSystem.h"

using testkit::TempFolder;

TEST(BufferedFileWriter, WritesEverythingInOrderThroughSmallAndLargeWrites) {
    TempFolder folder;
    std::vector<unsigned char> expected;
    {
        wxFile created;
        ASSERT_TRUE(created.Create(folder / "out", true));
        File file = File::Adopt(created, folder / "out");
        BufferedFileWriter writer(file, 64);
        // Each byte holds its position in the stream modulo 256, so a dropped, doubled or
        // reordered chunk shows up in the comparison.
        for (size_t size : {10u, 50u, 4u, 200u, 1u, 63u, 64u}) {
            std::vector<unsigned char> chunk(size);
            for (auto& byte : chunk) {
                byte = static_cast<unsigned char>(expected.size() + (&byte - chunk.data()));
            }
            ASSERT_EQ(writer.Write(chunk.data(), chunk.size()), size);
            expected.insert(expected.end(), chunk.begin(), chunk.end());
        }
        ASSERT_TRUE(writer.Flush());
    }
    // The file is read back only after the writer and the file have left scope.
    EXPECT_EQ(testkit::ReadFileBytes(folder / "out"), expected);
}

TEST(BufferedFileWriter, AFailedWriteIsStickyAndNeverReportedAsDone) {
    wxLogNull quiet;
    // Opening /dev/full succeeds, and every write to it fails with ENOSPC.
    wxFile opened("/dev/full", wxFile::write);
    ASSERT_TRUE(opened.IsOpened());
    File full = File::Adopt(opened, "/dev/full");
    // With a 16-byte buffer, the first 10 bytes fit, and the next 10 force a flush that fails.
    BufferedFileWriter writer(full, 16);
    const unsigned char record[10] = {};
    EXPECT_EQ(writer.Write(record, sizeof record), sizeof record); // still in the buffer
    EXPECT_EQ(writer.Write(record, sizeof record), 0u);            // the flush hit the full disk
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.Failure().FailedStep(), Step::Write);
    EXPECT_EQ(writer.Failure().SystemError(), ENOSPC);
    EXPECT_EQ(writer.Failure().Path(), "/dev/full");
    // Even a single byte that would fit the buffer is refused once the writer has failed.
    EXPECT_EQ(writer.Write(record, 1), 0u);
    EXPECT_FALSE(writer.Flush());
}
