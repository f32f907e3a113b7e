/*
 * Tests of DataFileReader, which serves the bytes of an open file at any 64-bit offset through a
 * window of a chosen size. ReadAt copies the bytes into the caller's buffer, while ViewAt returns
 * a pointer and a count. Each test writes a file, adopts an open wxFile into a File, and reads at
 * varied offsets. It checks the bytes against the written pattern, short counts at the end of the
 * file, and SeekFailed where an offset cannot be reached.
 */
#include <gtest/gtest.h>

#include <numeric>

#include <fcntl.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/log.h>

#include "TankBuilder.h"
#include "formats/tdt/DataFileReader.h"
#include "platform/FileSystem.h"

using testkit::TempFolder;

namespace {
// A data file whose byte at offset i is i modulo 251, so any misplaced byte shows.
std::vector<unsigned char> Pattern(size_t size) {
    // The pattern repeats only every 251 bytes, so a byte taken from an offset that is off by less
    // than 251 gives a different value.
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i % 251);
    }
    return bytes;
}
} // namespace

TEST(DataFileReader, ReturnsTheBytesAtEachOffsetWhateverTheAccessPattern) {
    TempFolder folder;
    const auto pattern = Pattern(10000);
    testkit::WriteFileBytes(folder / "a.tev", pattern);
    wxFile fileOpened(folder / "a.tev");
    File file = File::Adopt(fileOpened, folder / "a.tev");
    // The 512-byte window is far smaller than the 10000-byte file, so most reads below start
    // outside what the previous read left in the window.
    DataFileReader reader(file, 512);
    // forward in small steps, a far jump, backwards, a read larger than the window
    const std::vector<std::pair<uint64_t, size_t>> reads = {{0, 120},     {120, 120}, {300, 100},
                                                            {700, 200},   {8000, 64}, {40, 40},
                                                            {1000, 3000}, {9990, 10}};
    for (const auto& [offset, count] : reads) {
        // The buffer is filled with 0xEE. BytesRead is asserted before the comparison, so a short
        // read stops the test first.
        std::vector<unsigned char> out(count, 0xEE);
        const auto result = reader.ReadAt(offset, out.data(), count);
        ASSERT_FALSE(result.SeekFailed);
        ASSERT_EQ(result.BytesRead, count) << offset;
        // Iterator arithmetic takes a signed difference, hence the cast of the unsigned offset.
        EXPECT_TRUE(std::equal(out.begin(), out.end(), pattern.begin() + static_cast<long>(offset)))
            << offset;
    }
}

TEST(DataFileReader, ViewsShowTheBytesAtEachOffsetInPlace) {
    TempFolder folder;
    const auto pattern = Pattern(5000);
    testkit::WriteFileBytes(folder / "a.tev", pattern);
    wxFile fileOpened(folder / "a.tev");
    File file = File::Adopt(fileOpened, folder / "a.tev");
    // With a 256-byte window, offset 255 is the window's last byte and 250 with 12 bytes crosses
    // its end.
    DataFileReader reader(file, 256);
    struct Case {
        uint64_t Offset;
        size_t Count;
        size_t Expected;
    };
    // In turn: the window's first bytes, its last byte, across its end, forward in small steps
    // through several windows, a read larger than the window, back to the start, a far jump,
    // a jump backwards, and reads that run past the end of the file or start there.
    const Case cases[] = {{0, 16, 16},     {255, 1, 1},     {250, 12, 12},      {262, 100, 100},
                          {380, 120, 120}, {500, 256, 256}, {756, 300, 300},    {0, 40, 40},
                          {3000, 64, 64},  {2990, 20, 20},  {1000, 3000, 3000}, {4990, 40, 10},
                          {5000, 8, 0},    {4800, 256, 200}};
    // Expected is what the file can give: 4990 with 40 gives 10 because the file ends at 5000,
    // 5000 gives none, and 4800 with 256 gives 200.
    for (const Case& c : cases) {
        const DataFileReader::View view = reader.ViewAt(c.Offset, c.Count);
        ASSERT_FALSE(view.SeekFailed) << c.Offset;
        ASSERT_EQ(view.Bytes, c.Expected) << c.Offset;
        EXPECT_TRUE(std::equal(view.Data, view.Data + view.Bytes,
                               pattern.begin() + static_cast<long>(c.Offset)))
            << c.Offset;
    }
}

TEST(DataFileReader, AViewPastTheOffsetRangeFailsTheSeekWithoutBytes) {
    TempFolder folder;
    testkit::WriteFileBytes(folder / "a.tev", Pattern(100));
    wxFile fileOpened(folder / "a.tev");
    File file = File::Adopt(fileOpened, folder / "a.tev");
    DataFileReader reader(file, 64);
    ASSERT_EQ(reader.ViewAt(10, 10).Bytes, 10u);
    // The offset is 2^64 − 5, so an 8-byte view would end beyond the largest 64-bit value. The
    // view reports a failed seek and no bytes.
    const DataFileReader::View failed = reader.ViewAt(~uint64_t{0} - 4, 8);
    EXPECT_TRUE(failed.SeekFailed);
    EXPECT_EQ(failed.Bytes, 0u);
    // The reader goes on serving the file after the failure.
    const DataFileReader::View view = reader.ViewAt(12, 4);
    ASSERT_EQ(view.Bytes, 4u);
    // The values are 12 and 15 because byte i of the pattern is i % 251.
    EXPECT_EQ(view.Data[0], 12);
    EXPECT_EQ(view.Data[3], 15);
}

TEST(DataFileReader, AFailedSeekInsideTheOffsetRangeIsReported) {
    // A file opened on a pipe cannot seek at all.
    int ends[2];
#ifdef _WIN32
    // On Windows, _pipe takes a buffer size and a mode; elsewhere, pipe takes only the array for
    // the two ends.
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(pipe(ends), 0);
#endif
    // The write end is wrapped as well, so the four bytes are in the pipe before the reader is
    // made.
    wxFile writeEnd(ends[1]);
    wxFile readEndOpened(ends[0]);
    File readEnd = File::Adopt(readEndOpened, "pipe");
    const unsigned char bytes[4] = {1, 2, 3, 4};
    ASSERT_EQ(writeEnd.Write(bytes, sizeof bytes), sizeof bytes);
    DataFileReader reader(readEnd, 64);
    // While in scope, this keeps wx log messages from the failing seek out of the test's output.
    wxLogNull quiet;
    // Offset 1 lies well inside the offset range, so the failure comes from the system's seek on
    // the pipe. Both ViewAt and ReadAt report it.
    const DataFileReader::View view = reader.ViewAt(1, 2);
    EXPECT_TRUE(view.SeekFailed);
    EXPECT_EQ(view.Bytes, 0u);
    unsigned char out[2];
    EXPECT_TRUE(reader.ReadAt(1, out, sizeof out).SeekFailed);
}

TEST(DataFileReader, ReadsPastTheEndComeBackShort) {
    TempFolder folder;
    testkit::WriteFileBytes(folder / "a.tev", Pattern(100));
    wxFile fileOpened(folder / "a.tev");
    File file = File::Adopt(fileOpened, folder / "a.tev");
    DataFileReader reader(file, 64);
    unsigned char out[40];
    // 80 + 40 passes the 100-byte end, so 20 bytes come back. At offset 100, and at 1 GiB, none
    // do.
    EXPECT_EQ(reader.ReadAt(80, out, 40).BytesRead, 20u);
    EXPECT_EQ(reader.ReadAt(100, out, 40).BytesRead, 0u);
    EXPECT_EQ(reader.ReadAt(1u << 30, out, 40).BytesRead, 0u);
}

TEST(DataFileReader, OffsetsBeyondTheFileOffsetRangeFailTheSeek) {
    TempFolder folder;
    testkit::WriteFileBytes(folder / "a.tev", Pattern(100));
    wxFile fileOpened(folder / "a.tev");
    File file = File::Adopt(fileOpened, folder / "a.tev");
    DataFileReader reader(file);
    unsigned char out[8];
    // 2^63 and 2^64 − 1 both exceed the largest signed 64-bit file offset, so each read fails its
    // seek and gives no bytes.
    for (uint64_t offset : {uint64_t{1} << 63, ~uint64_t{0}}) {
        const auto result = reader.ReadAt(offset, out, sizeof out);
        EXPECT_TRUE(result.SeekFailed);
        EXPECT_EQ(result.BytesRead, 0u);
    }
}

TEST(DataFileReader, ReadsSamplesBeyondFourGibibytesInASparseFile) {
    TempFolder folder;
    // 2^32 + 12345 needs more than 32 bits, so only a full 64-bit offset reaches these four bytes.
    const uint64_t offset = (uint64_t{1} << 32) + 12345;
    {
        // Seeking past the end of a new file and writing leaves a hole, which a file system that
        // supports sparse files does not store. The braces close the file before it is reopened
        // for reading.
        wxFile file;
        ASSERT_TRUE(file.Create(folder / "big.tev"));
        ASSERT_NE(file.Seek(static_cast<wxFileOffset>(offset)), wxInvalidOffset);
        const unsigned char tail[4] = {1, 2, 3, 4};
        ASSERT_EQ(file.Write(tail, 4), 4u);
    }
    wxFile fileOpened(folder / "big.tev");
    File file = File::Adopt(fileOpened, folder / "big.tev");
    DataFileReader reader(file);
    unsigned char out[4] = {};
    const auto result = reader.ReadAt(offset, out, 4);
    // The four bytes must come from the end of the file and match what was written there.
    EXPECT_EQ(result.BytesRead, 4u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
}
