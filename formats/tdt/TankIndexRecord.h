#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "tank and PLX records are read and written whole as little-endian structs");

// Record types that the programs act on; any other type passes through every scan.
enum TankRecordType : int32_t {
    StrobeOn = 0x101,
    StrobeOff = 0x102,
    Stream = 0x8101,
    Snip = 0x8201,
    Mark = 0x8801,
};

// One 40-byte record of a block's .tsq index, exactly as it lies in the file.
struct TankIndexRecord {
    int32_t Size;      // event length in 32-bit words, counting the record's own 10
    int32_t Type;      // TankRecordType
    int32_t Code;      // store code: four characters, the first in the lowest byte
    uint16_t Channel;  // counted from 1
    uint16_t SortCode; // unit of a spike snippet
    double TimeStamp;  // seconds since 1970-01-01 00:00 UTC
    uint64_t
        DataOffset; // byte offset of the samples in the .tev; strobe records keep a float64 here
    int32_t DataFormat; // sample format, see GetNPer
    float Frequency;    // sampling rate of the store in Hz

    // Strobe records reuse the DataOffset bytes for their strobe word, stored as a float64.
    double StrobeValue() const {
        double value;
        std::memcpy(&value, &DataOffset, sizeof value);
        return value;
    }
    void SetStrobeValue(double value) { std::memcpy(&DataOffset, &value, sizeof value); }
};

static_assert(sizeof(TankIndexRecord) == 40);
static_assert(offsetof(TankIndexRecord, Size) == 0);
static_assert(offsetof(TankIndexRecord, Type) == 4);
static_assert(offsetof(TankIndexRecord, Code) == 8);
static_assert(offsetof(TankIndexRecord, Channel) == 12);
static_assert(offsetof(TankIndexRecord, SortCode) == 14);
static_assert(offsetof(TankIndexRecord, TimeStamp) == 16);
static_assert(offsetof(TankIndexRecord, DataOffset) == 24);
static_assert(offsetof(TankIndexRecord, DataFormat) == 32);
static_assert(offsetof(TankIndexRecord, Frequency) == 36);

// Number of 32-bit data words of an event's samples; records whose Size is below 10 carry none.
inline uint32_t EventWordCount(const TankIndexRecord& record) {
    return record.Size > 10 ? static_cast<uint32_t>(record.Size - 10) : 0;
}
