// The index record as TDT's recording system lays it on disk. Every byte and code here is written
// out by hand: the fixture builders take the program's own constants and layout, so the other
// tests would stay green if a type code or a field's place drifted from the recorded files.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include <wx/file.h>

#include "TankBuilder.h"
#include "formats/tdt/IndexReader.h"
#include "formats/tdt/TankIndexRecord.h"
#include "platform/FileSystem.h"

namespace {

using RecordBytes = std::array<unsigned char, 40>;

// A spike snippet: Size 42, type 0x8201, store "eNeu", channel 3, sort code 2, time
// 1705320000.25 s, data at 0x123456789, float32 samples at 24414.0625 Hz.
constexpr RecordBytes kSnippet = {
    0x2A, 0x00, 0x00, 0x00,                         // Size
    0x01, 0x82, 0x00, 0x00,                         // Type
    0x65, 0x4E, 0x65, 0x75,                         // Code "eNeu"
    0x03, 0x00,                                     // Channel
    0x02, 0x00,                                     // SortCode
    0x00, 0x00, 0x10, 0x90, 0x47, 0x69, 0xD9, 0x41, // TimeStamp (float64)
    0x89, 0x67, 0x45, 0x23, 0x01, 0x00, 0x00, 0x00, // DataOffset
    0x00, 0x00, 0x00, 0x00,                         // DataFormat
    0x20, 0xBC, 0xBE, 0x46,                         // Frequency (float32): 0x46BEBC20
};

// The record as the index reader hands it out of a file holding just these bytes.
TankIndexRecord ReadRecord(const RecordBytes& bytes) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / "a.tsq",
                            std::vector<unsigned char>(bytes.begin(), bytes.end()));
    wxFile fileOpened(folder / "a.tsq");
    File file = File::Adopt(fileOpened, folder / "a.tsq");
    IndexReader reader(file);
    TankIndexRecord record{};
    EXPECT_TRUE(reader.Next(record));
    EXPECT_EQ(reader.Position(), 40u);
    EXPECT_FALSE(reader.Next(record)) << "one record of 40 bytes";
    return record;
}

} // namespace

TEST(TankIndexRecord, EachFieldIsReadFromItsPlaceInTheFortyBytes) {
    const TankIndexRecord record = ReadRecord(kSnippet);
    EXPECT_EQ(record.Size, 42);
    EXPECT_EQ(record.Type, 0x8201);
    EXPECT_EQ(record.Code, 0x75654E65);
    EXPECT_EQ(record.Channel, 3);
    EXPECT_EQ(record.SortCode, 2);
    EXPECT_EQ(record.TimeStamp, 1705320000.25);
    EXPECT_EQ(record.DataOffset, 0x123456789u);
    EXPECT_EQ(record.DataFormat, 0);
    EXPECT_EQ(record.Frequency, 24414.0625f);
    EXPECT_EQ(EventWordCount(record), 32u);
}

// The transfer writes its new index from records as they lie in memory: a record filled field by
// field must give the recorded bytes back, with nothing between or after the fields.
TEST(TankIndexRecord, ARecordFilledFieldByFieldIsTheFortyRecordedBytes) {
    ASSERT_EQ(sizeof(TankIndexRecord), 40u);
    TankIndexRecord record;
    std::memset(&record, 0xEE, sizeof record); // bytes no field sets would show
    record.Size = 42;
    record.Type = 0x8201;
    record.Code = 0x75654E65;
    record.Channel = 3;
    record.SortCode = 2;
    record.TimeStamp = 1705320000.25;
    record.DataOffset = 0x123456789u;
    record.DataFormat = 0;
    record.Frequency = 24414.0625f;
    RecordBytes bytes{};
    std::memcpy(bytes.data(), &record, sizeof record);
    EXPECT_EQ(bytes, kSnippet);
}

TEST(TankIndexRecord, TypeCodesAreTheRecordingSystemsOwn) {
    const struct {
        const char* Name;
        TankRecordType Type;
        unsigned char Bytes[4]; // at offset 4, as the recording system writes them
    } cases[] = {
        {"Snip", Snip, {0x01, 0x82, 0x00, 0x00}},
        {"Stream", Stream, {0x01, 0x81, 0x00, 0x00}},
        {"StrobeOn", StrobeOn, {0x01, 0x01, 0x00, 0x00}},
        {"StrobeOff", StrobeOff, {0x02, 0x01, 0x00, 0x00}},
        {"Mark", Mark, {0x01, 0x88, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        RecordBytes bytes{};
        std::memcpy(bytes.data() + 4, c.Bytes, 4);
        EXPECT_EQ(ReadRecord(bytes).Type, c.Type) << c.Name;
    }
}

// A strobe record keeps its value where other records keep their data offset, as a float64.
TEST(TankIndexRecord, AStrobeValueIsTheFloat64AtTheDataOffsetsPlace) {
    RecordBytes bytes{};
    const unsigned char five[8] = {0, 0, 0, 0, 0, 0, 0x14, 0x40}; // 5.0
    std::memcpy(bytes.data() + 24, five, sizeof five);
    TankIndexRecord record = ReadRecord(bytes);
    EXPECT_EQ(record.StrobeValue(), 5.0);

    record.SetStrobeValue(-2.5); // 0xC004000000000000
    RecordBytes written{};
    std::memcpy(written.data(), &record, sizeof record);
    const unsigned char minusTwoAndAHalf[8] = {0, 0, 0, 0, 0, 0, 0x04, 0xC0};
    EXPECT_EQ(std::memcmp(written.data() + 24, minusTwoAndAHalf, 8), 0);
}
