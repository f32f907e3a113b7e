/*
 * Tests of IndexReader, which walks a .tsq index in chunks of a chosen number of 40-byte records.
 * Each Next call hands out one TankIndexRecord. TankBuilder writes records whose codes run 0, 1, 2
 * and so on, so the scanned codes show both order and completeness. Position, read after each
 * Next, shows the byte boundary reached, and a trailing partial record ends the scan with
 * EndedOnFragment set.
 */
#include <gtest/gtest.h>

#include <wx/file.h>

#include "TankBuilder.h"
#include "formats/tdt/IndexReader.h"
#include "platform/FileSystem.h"

using testkit::TankBuilder;
using testkit::TempFolder;

namespace {
// Record i comes back with code i, as the scans below expect.
std::vector<unsigned char> IndexOf(int records) {
    TankBuilder tank;
    for (int i = 0; i < records; ++i) {
        tank.AddMark(i, i);
    }
    return tank.IndexBytes();
}

struct Scan {
    std::vector<int32_t> Codes;
    std::vector<uint64_t> Positions;
};

Scan ScanAll(IndexReader& reader) {
    Scan scan;
    TankIndexRecord record;
    while (reader.Next(record)) {
        scan.Codes.push_back(record.Code);
        // Read right after Next, so it holds the end offset of the record just handed out.
        scan.Positions.push_back(reader.Position());
    }
    return scan;
}
} // namespace

TEST(IndexReader, HandsOutWholeRecordsWithTheirBoundaryPositionsAcrossChunks) {
    TempFolder folder;
    testkit::WriteFileBytes(folder / "a.tsq", IndexOf(7));
    wxFile fileOpened(folder / "a.tsq");
    File file = File::Adopt(fileOpened, folder / "a.tsq");
    // Seven records in chunks of three put boundaries after records 3 and 6. The positions run 40,
    // 80, … 280, with 280 = 7 × 40 bytes in all.
    IndexReader reader(file, 3); // chunks of three records: boundaries inside the file
    const Scan scan = ScanAll(reader);
    ASSERT_EQ(scan.Codes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    for (size_t i = 0; i < scan.Positions.size(); ++i) {
        EXPECT_EQ(scan.Positions[i], 40 * (i + 1));
    }
    EXPECT_EQ(reader.Length(), 280u);
    EXPECT_FALSE(reader.ReadFailed());
    EXPECT_FALSE(reader.EndedOnFragment());
}

TEST(IndexReader, FinalFragmentEndsTheScan) {
    // Leftovers of 1, 20 and 39 bytes span the sizes short of one 40-byte record. In each case the
    // scan stops after the four whole records, at 4 × 40 = 160.
    for (size_t fragment : {1u, 20u, 39u}) {
        TempFolder folder;
        auto bytes = IndexOf(4);
        bytes.insert(bytes.end(), fragment, 0xAB);
        testkit::WriteFileBytes(folder / "a.tsq", bytes);
        wxFile fileOpened(folder / "a.tsq");
        File file = File::Adopt(fileOpened, folder / "a.tsq");
        IndexReader reader(file, 2);
        const Scan scan = ScanAll(reader);
        EXPECT_EQ(scan.Codes.size(), 4u) << fragment;
        EXPECT_EQ(reader.Position(), 160u);
        EXPECT_TRUE(reader.EndedOnFragment());
    }
}

TEST(IndexReader, EmptyIndexYieldsNothing) {
    TempFolder folder;
    testkit::WriteFileBytes(folder / "a.tsq", {});
    wxFile fileOpened(folder / "a.tsq");
    File file = File::Adopt(fileOpened, folder / "a.tsq");
    // An empty file yields no record, leaves Position at 0 and does not count as a fragment.
    IndexReader reader(file);
    TankIndexRecord record;
    EXPECT_FALSE(reader.Next(record));
    EXPECT_EQ(reader.Position(), 0u);
    EXPECT_FALSE(reader.EndedOnFragment());
}

TEST(IndexReader, RewindScansTheSameRecordsAgain) {
    TempFolder folder;
    testkit::WriteFileBytes(folder / "a.tsq", IndexOf(5));
    wxFile fileOpened(folder / "a.tsq");
    File file = File::Adopt(fileOpened, folder / "a.tsq");
    IndexReader reader(file, 2);
    TankIndexRecord record;
    ASSERT_TRUE(reader.Next(record));
    ASSERT_TRUE(reader.Next(record));
    // After two records, Rewind returns to offset 0 and the next scan starts again at code 0.
    ASSERT_TRUE(reader.Rewind());
    EXPECT_EQ(reader.Position(), 0u);
    EXPECT_EQ(ScanAll(reader).Codes, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}
