#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "formats/tdt/TankIndexRecord.h"

namespace testkit {

// Packs up to four characters into a store code, the first in the lowest byte.
uint32_t StoreCode(const char* text);

// One store as a block's .Tbk describes it: the fields readers of the format take from it.
struct TbkStore {
    std::string Name;    // the store code as text
    int32_t Type = 0;    // record type of the store
    int NumChannels = 0; // the highest channel of the store
    int NumPoints = 0;   // samples in one record of the store
    int32_t Format = 0;  // sample format
    double Rate = 0;     // sampling rate in Hz
};

// Writes a block's .Tbk, the recording system's description of its stores, one item per store.
void WriteTbk(const wxString& path, const std::vector<TbkStore>& stores);

// Builds a block's .tsq records and .tev bytes in memory, so that every test states its case
// record by record. Samples are appended to the data file and the record points at them.
class TankBuilder {
public:
    // A header record as the recording system writes first (Size 10, Type 0x8000, code 0).
    TankIndexRecord& AddHeader();
    TankIndexRecord& AddMark(double time, int32_t code);
    TankIndexRecord& AddStrobe(const char* store, double time, double value,
                               int32_t type = StrobeOn);
    TankIndexRecord& AddSnip(const char* store, uint16_t channel, uint16_t sortCode, double time,
                             const std::vector<float>& samples, float frequency = 24414.0625f);
    // Stream samples in the given format; values are cast to the sample type.
    TankIndexRecord& AddStream(const char* store, uint16_t channel, double time, int32_t format,
                               const std::vector<double>& samples, float frequency = 1017.25f);
    // A record as given; its samples, if any, are the caller's business.
    TankIndexRecord& AddRecord(const TankIndexRecord& record);
    // Appends raw bytes to the data file and returns their offset.
    uint64_t AppendData(const void* bytes, size_t count);

    // The stores of the records, each as its first record describes it, with the highest channel
    // any of its records names; in the order the index first names them.
    std::vector<TbkStore> TbkStores() const;

    std::vector<TankIndexRecord>& Records() { return m_records; }
    const std::vector<TankIndexRecord>& Records() const { return m_records; }
    std::vector<unsigned char> IndexBytes() const;
    const std::vector<unsigned char>& DataBytes() const { return m_data; }

    // Writes <tank>/<block>/<tankname>_<block>.tsq and .tev and returns the block folder path.
    wxString WriteBlock(const wxString& tankFolder, const wxString& blockName) const;

private:
    std::vector<TankIndexRecord> m_records;
    std::vector<unsigned char> m_data;
};

// The bytes of a .sev file: a header of the version given (version 0 leaves it zero), then the
// samples cast to the format (a SevSampleFormat). The rate is 2^(rateCode - 12) x 25 MHz /
// decimation: 1017.25 Hz by default, as a recorder's LFP.
struct SevFileHeader {
    std::string Store = "LFP1";
    uint16_t Channel = 1;
    uint8_t Format = 0;
    uint8_t Version = 3;
    uint16_t RateCode = 2;
    uint8_t Decimation = 24;
};
std::vector<unsigned char> SevFileBytes(const SevFileHeader& sev,
                                        const std::vector<double>& samples);
// The rate such a header gives.
double SevRate(const SevFileHeader& sev);
// <tank>_<block>_<store>_ch<N>.sev, with "-<H>h" for a later hour segment.
std::string SevFileName(const std::string& tank, const std::string& block, const std::string& store,
                        uint16_t channel, unsigned hour = 0);
// An index record of a stream whose samples lie in a .sev file: count samples of sampleBytes at
// dataOffset bytes from the start of the file, the unique channel files flag in its type unless
// asked otherwise.
TankIndexRecord ChannelFileRecord(const char* store, uint16_t channel, double time, int32_t format,
                                  uint32_t count, uint32_t sampleBytes, uint64_t dataOffset,
                                  float frequency, bool flagged = true);

// Writes bytes to a file, creating or replacing it.
void WriteFileBytes(const wxString& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadFileBytes(const wxString& path);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const wxString& Path() const { return m_path; }
    wxString operator/(const wxString& name) const;

private:
    wxString m_path;
};

} // namespace testkit
