#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

// A .sev file keeps one channel of one stream store of a block, so that a store recorded to
// "unique channel files" has no samples in the block's .tev. It is a 40-byte little-endian header
// followed by the samples, and is named <tank>_<block>_<store>_ch<N>.sev; a long recording is cut
// into hour segments, <...>_ch<N>-<H>h.sev, joined in the order of their hours after the file
// without a suffix.

constexpr size_t kSevHeaderBytes = 40;
// Versions 0 to 3 are known; a later one may lay the header out otherwise.
constexpr uint8_t kSevNewestKnownVersion = 3;
// A version 0 file has an empty header: float32 samples at this rate.
constexpr double kSevVersion0Rate = 24414.0625;
// Recorders divide their rates down from a 25 MHz clock: a header or .Tbk giving a faster rate
// (one flipped bit of a rate code makes 1.2e80 Hz) describes no recording.
constexpr double kSevHighestRate = 25000000.0;
// Whether a rate is one a recorder can have written: finite, above 0 and at most the clock's.
bool IsRecorderRate(double rate);

// The sample formats a .sev header names in the low 3 bits of its format byte.
enum SevSampleFormat : uint8_t {
    SevFloat32 = 0,
    SevInt32 = 1,
    SevInt16 = 2,
    SevInt8 = 3,
    SevFloat64 = 4,
    SevInt64 = 5,
};

// The header, exactly as it lies at the start of the file.
struct SevHeader {
    uint64_t FileSize;       // as the recorder wrote it; not trusted, the file's length is
    char FileType[3];        // "SEV"
    uint8_t Version;         // 0 to 3
    char StoreName[4];       // trusted from version 3 on; earlier recorders wrote it wrongly
    uint16_t Channel;        // counted from 1
    uint16_t ChannelCount;   // channels of the store
    uint16_t BytesPerSample; // as the recorder wrote it; the format decides
    uint16_t Reserved;
    uint8_t DataFormat; // SevSampleFormat in the low 3 bits
    uint8_t Decimation; // divides the rate
    uint16_t RateCode;  // rate = 2^(RateCode - 12) x 25 000 000 / Decimation
    uint8_t Unused[12];
};
static_assert(sizeof(SevHeader) == kSevHeaderBytes);
static_assert(offsetof(SevHeader, FileSize) == 0);
static_assert(offsetof(SevHeader, FileType) == 8);
static_assert(offsetof(SevHeader, Version) == 11);
static_assert(offsetof(SevHeader, StoreName) == 12);
static_assert(offsetof(SevHeader, Channel) == 16);
static_assert(offsetof(SevHeader, ChannelCount) == 18);
static_assert(offsetof(SevHeader, BytesPerSample) == 20);
static_assert(offsetof(SevHeader, DataFormat) == 24);
static_assert(offsetof(SevHeader, Decimation) == 25);
static_assert(offsetof(SevHeader, RateCode) == 26);

// Bytes of one sample of the format; 0 for a format no recorder writes (6 and 7).
uint32_t SevSampleBytes(uint8_t format);
// "float32", "int32", "int16", "int8", "float64", "int64"; "format N" for another.
std::string SevFormatName(uint8_t format);

// What a .sev file's name says: the store, the channel and the hour of its segment (0 for the
// file without a suffix). "ch" is matched in any case, as recorders have written both.
struct SevFileName {
    std::string Store;
    uint16_t Channel = 0;
    unsigned Hour = 0;
};
// False for a name that is not of that form (the folder is not part of it).
bool ParseSevFileName(const wxString& name, SevFileName& parsed);

// A .sev file as its header and length describe it.
struct SevFileDescription {
    wxString Problem; // why the file cannot be read, in the user's words; empty when it can
    std::string Store;
    uint16_t Channel = 0;
    unsigned Hour = 0;
    uint8_t Version = 0;
    uint8_t Format = SevFloat32;
    double Rate = 0;
    uint64_t SampleCount = 0; // whole samples after the header
};

// Describes a file from the first bytes read of it (headerBytes of them, fewer than 40 when the
// file is shorter), its length and what its name said. The store of the header holds where the
// header can be trusted for it (from version 3); a header channel (from version 1) that is not
// the name's makes the file one that cannot be read, as neither says which channel it holds.
SevFileDescription DescribeSevFile(const unsigned char* header, size_t headerBytes,
                                   uint64_t fileLength, const SevFileName& name);

// The recorder's log beside the .sev files of a store, <store>_log.txt or <store>-<H>h_log.txt:
// the sample the recording started at and where it lost samples. Samples are numbered from 1 in
// the recording's count; a gap says the sample saved after Last is Next.
struct SevGap {
    uint64_t Last = 0;
    uint64_t Next = 0;
};
struct SevLog {
    uint64_t StartSample = 1;
    std::vector<SevGap> Gaps;
};
// The store and hour a log file's name gives; false when it is not a log's name.
bool ParseSevLogName(const wxString& name, std::string& store, unsigned& hour);
// Reads what a log says; lines it does not know are passed over.
SevLog ParseSevLog(const std::string& text);

// One run of samples saved without a gap: the first of them in the file's count (from 0), its
// number in the recording's count (from 1), and how many.
struct SevRun {
    uint64_t FirstSaved = 0;
    uint64_t FirstNumber = 1;
    uint64_t Count = 0;
};
// The runs of savedSamples samples under a log: they start at its start sample and jump at each
// gap. A gap that does not move forward is not one and is passed over.
std::vector<SevRun> SevRuns(const SevLog& log, uint64_t savedSamples);
