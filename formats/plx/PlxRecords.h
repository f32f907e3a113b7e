/*
 * Lays out the PLX records byte for byte as plain structs that are read and written whole. The
 * static_asserts pin every size and offset, so a compiler that adds padding or reorders nothing
 * still cannot shift a field unnoticed. The constants give the bounds of the header's count arrays
 * and where strobed events and continuous channels sit in EventCounts. A data block is a
 * PL_DataBlockHeader followed by any samples its type and counts imply.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// A big-endian host fails to build rather than writing byte-swapped fields.
static_assert(std::endian::native == std::endian::little,
              "tank and PLX records are read and written whole as little-endian structs");

// The records of a PLX file (format version 105) as the converter writes them and the copier
// reads them. Every record is cleared to zeros before it is filled, so bytes not named here are 0.

constexpr uint32_t kPlxMagic = 0x58454C50; // "PLEX" in file order
constexpr int32_t kPlxFormatVersion = 105;
constexpr int kPlxMaxCountedSpikeChannel = 129;      // rows 1..129 of the count arrays
constexpr int kPlxMaxCountedUnit = 4;                // columns 0..4
constexpr int kPlxStrobedEventCountEntry = 257;      // EventCounts entry of the strobed events
constexpr int kPlxContinuousCountBase = 300;         // EventCounts entry of continuous channel 0
// Channel 212 is 211 counted from 0, so it lands at entry 300 + 211 = 511, the last of
// EventCounts[512].
constexpr int kPlxMaxCountedContinuousChannel = 212; // channels counted from 1

// Only spike and continuous blocks carry samples for PlxBlockWalker::PayloadBytes; event blocks
// and any other value carry none.
enum PlxBlockType : int16_t {
    PlxSpikeBlock = 1,
    PlxEventBlock = 4,
    PlxContinuousBlock = 5,
};

struct PL_FileHeader {
    uint32_t Magic;
    int32_t FormatVersion;
    char FileComment[128];
    int32_t TimestampRate;
    int32_t SpikeChannelCount;
    int32_t EventChannelCount;
    int32_t ContinuousChannelCount;
    int32_t PointsPerWaveform;
    int32_t PointsBeforeThreshold;
    int32_t Year;
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
    int32_t Reserved;
    int32_t WaveformRate;
    // Offset 192 is already a multiple of 8, so the double needs no compiler gap before it.
    double DurationTicks;
    uint8_t SpikeGrouping;
    uint8_t DataGrouping;
    uint8_t SpikeSampleBits;
    uint8_t ContinuousSampleBits;
    uint16_t SpikeRangeMillivolts;
    uint16_t ContinuousRangeMillivolts;
    uint16_t SpikeAmplifierGain;
    // The 46 bytes fill offsets 210..255 so that SpikeCounts starts at 256; the last 10 of them,
    // from 246, hold the PlxSpikeSource record.
    uint8_t Padding[46];
    // Indexed [channel][unit]: 130 × 5 int32 values take 2600 bytes, ending where WaveformCounts
    // begins at 2856.
    int32_t SpikeCounts[130][5];
    int32_t WaveformCounts[130][5];
    // 512 entries of 4 bytes end at 5456 + 2048 = 7504, the asserted size.
    int32_t EventCounts[512];
};

struct PL_ChanHeader {
    char Name[32];
    char SignalName[32];
    int32_t Channel;
    int32_t ChannelWaveformRate;
    int32_t SignalNumber;
    int32_t ReferenceChannel;
    int32_t GainSetting;
    int32_t FilterSetting;
    int32_t Threshold;
    int32_t SortMethod;
    int32_t UnitCount;
    // These 920 bytes bring the channel header to 1020 bytes.
    uint8_t SortingParametersAndReserved[920];
};

struct PL_EventHeader {
    char Name[32];
    int32_t Channel;
    uint8_t CommentAndReserved[260];
};

struct PL_SlowChannelHeader {
    char Name[32];
    int32_t Channel;
    int32_t SampleRate;
    int32_t GainSetting;
    int32_t Enabled;
    int32_t AmplifierGain;
    int32_t SourceChannel;
    uint8_t CommentAndReserved[240];
};

// The full tick count is (TimeStampHigh << 32) | TimeStampLow, 48 bits in all.
struct PL_DataBlockHeader {
    int16_t BlockType;
    uint16_t TimeStampHigh; // bits 32..47 of the tick count
    uint32_t TimeStampLow;  // bits 0..31
    int16_t Channel;
    int16_t Unit;
    // For a spike block the samples are WaveformCount × NumberOfWordsInWaveform × 2 bytes;
    // negative counts give none.
    int16_t WaveformCount;
    int16_t NumberOfWordsInWaveform;
};

// Any layout change here breaks every file read or written, so each offset is checked at compile
// time.
static_assert(sizeof(PL_FileHeader) == 7504);
static_assert(offsetof(PL_FileHeader, Magic) == 0);
static_assert(offsetof(PL_FileHeader, FormatVersion) == 4);
static_assert(offsetof(PL_FileHeader, FileComment) == 8);
static_assert(offsetof(PL_FileHeader, TimestampRate) == 136);
static_assert(offsetof(PL_FileHeader, SpikeChannelCount) == 140);
static_assert(offsetof(PL_FileHeader, EventChannelCount) == 144);
static_assert(offsetof(PL_FileHeader, ContinuousChannelCount) == 148);
static_assert(offsetof(PL_FileHeader, PointsPerWaveform) == 152);
static_assert(offsetof(PL_FileHeader, PointsBeforeThreshold) == 156);
static_assert(offsetof(PL_FileHeader, Year) == 160);
static_assert(offsetof(PL_FileHeader, Month) == 164);
static_assert(offsetof(PL_FileHeader, Day) == 168);
static_assert(offsetof(PL_FileHeader, Hour) == 172);
static_assert(offsetof(PL_FileHeader, Minute) == 176);
static_assert(offsetof(PL_FileHeader, Second) == 180);
static_assert(offsetof(PL_FileHeader, Reserved) == 184);
static_assert(offsetof(PL_FileHeader, WaveformRate) == 188);
static_assert(offsetof(PL_FileHeader, DurationTicks) == 192);
static_assert(offsetof(PL_FileHeader, SpikeGrouping) == 200);
static_assert(offsetof(PL_FileHeader, DataGrouping) == 201);
static_assert(offsetof(PL_FileHeader, SpikeSampleBits) == 202);
static_assert(offsetof(PL_FileHeader, ContinuousSampleBits) == 203);
static_assert(offsetof(PL_FileHeader, SpikeRangeMillivolts) == 204);
static_assert(offsetof(PL_FileHeader, ContinuousRangeMillivolts) == 206);
static_assert(offsetof(PL_FileHeader, SpikeAmplifierGain) == 208);
static_assert(offsetof(PL_FileHeader, Padding) == 210);
static_assert(offsetof(PL_FileHeader, SpikeCounts) == 256);
static_assert(offsetof(PL_FileHeader, WaveformCounts) == 2856);
static_assert(offsetof(PL_FileHeader, EventCounts) == 5456);

static_assert(sizeof(PL_ChanHeader) == 1020);
static_assert(offsetof(PL_ChanHeader, SignalName) == 32);
static_assert(offsetof(PL_ChanHeader, Channel) == 64);
static_assert(offsetof(PL_ChanHeader, ChannelWaveformRate) == 68);
static_assert(offsetof(PL_ChanHeader, SignalNumber) == 72);
static_assert(offsetof(PL_ChanHeader, ReferenceChannel) == 76);
static_assert(offsetof(PL_ChanHeader, GainSetting) == 80);
static_assert(offsetof(PL_ChanHeader, FilterSetting) == 84);
static_assert(offsetof(PL_ChanHeader, Threshold) == 88);
static_assert(offsetof(PL_ChanHeader, SortMethod) == 92);
static_assert(offsetof(PL_ChanHeader, UnitCount) == 96);
static_assert(offsetof(PL_ChanHeader, SortingParametersAndReserved) == 100);

static_assert(sizeof(PL_EventHeader) == 296);
static_assert(offsetof(PL_EventHeader, Channel) == 32);

static_assert(sizeof(PL_SlowChannelHeader) == 296);
static_assert(offsetof(PL_SlowChannelHeader, Channel) == 32);
static_assert(offsetof(PL_SlowChannelHeader, SampleRate) == 36);
static_assert(offsetof(PL_SlowChannelHeader, GainSetting) == 40);
static_assert(offsetof(PL_SlowChannelHeader, Enabled) == 44);
static_assert(offsetof(PL_SlowChannelHeader, AmplifierGain) == 48);
static_assert(offsetof(PL_SlowChannelHeader, SourceChannel) == 52);

static_assert(sizeof(PL_DataBlockHeader) == 16);
static_assert(offsetof(PL_DataBlockHeader, TimeStampHigh) == 2);
static_assert(offsetof(PL_DataBlockHeader, TimeStampLow) == 4);
static_assert(offsetof(PL_DataBlockHeader, Channel) == 8);
static_assert(offsetof(PL_DataBlockHeader, Unit) == 10);
static_assert(offsetof(PL_DataBlockHeader, WaveformCount) == 12);
static_assert(offsetof(PL_DataBlockHeader, NumberOfWordsInWaveform) == 14);
