#include "TankBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "formats/tdt/SampleFormat.h"
#include "formats/tdt/StoreCode.h"

namespace testkit {

uint32_t StoreCode(const char* text) {
    uint32_t code = 0;
    for (int i = 0; i < 4 && text[i]; ++i) {
        code |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    }
    return code;
}

TankIndexRecord& TankBuilder::AddRecord(const TankIndexRecord& record) {
    m_records.push_back(record);
    return m_records.back();
}

uint64_t TankBuilder::AppendData(const void* bytes, size_t count) {
    const uint64_t offset = m_data.size();
    const auto* begin = static_cast<const unsigned char*>(bytes);
    m_data.insert(m_data.end(), begin, begin + count);
    return offset;
}

TankIndexRecord& TankBuilder::AddHeader() {
    TankIndexRecord record{};
    record.Size = 10;
    record.Type = 0x8000;
    return AddRecord(record);
}

TankIndexRecord& TankBuilder::AddMark(double time, int32_t code) {
    TankIndexRecord record{};
    record.Size = 10;
    record.Type = Mark;
    record.Code = code;
    record.TimeStamp = time;
    return AddRecord(record);
}

TankIndexRecord& TankBuilder::AddStrobe(const char* store, double time, double value,
                                        int32_t type) {
    TankIndexRecord record{};
    record.Size = 10;
    record.Type = type;
    record.Code = static_cast<int32_t>(StoreCode(store));
    record.TimeStamp = time;
    record.SetStrobeValue(value);
    return AddRecord(record);
}

TankIndexRecord& TankBuilder::AddSnip(const char* store, uint16_t channel, uint16_t sortCode,
                                      double time, const std::vector<float>& samples,
                                      float frequency) {
    TankIndexRecord record{};
    record.Size = static_cast<int32_t>(10 + samples.size());
    record.Type = Snip;
    record.Code = static_cast<int32_t>(StoreCode(store));
    record.Channel = channel;
    record.SortCode = sortCode;
    record.TimeStamp = time;
    record.DataOffset = AppendData(samples.data(), samples.size() * sizeof(float));
    record.DataFormat = Float32Samples;
    record.Frequency = frequency;
    return AddRecord(record);
}

namespace {
template <typename T> std::vector<unsigned char> PackSamples(const std::vector<double>& samples) {
    std::vector<unsigned char> bytes(samples.size() * sizeof(T));
    for (size_t i = 0; i < samples.size(); ++i) {
        const T value = static_cast<T>(samples[i]);
        std::memcpy(bytes.data() + i * sizeof(T), &value, sizeof(T));
    }
    return bytes;
}
} // namespace

TankIndexRecord& TankBuilder::AddStream(const char* store, uint16_t channel, double time,
                                        int32_t format, const std::vector<double>& samples,
                                        float frequency) {
    std::vector<unsigned char> bytes;
    switch (format) {
    case Float32Samples:
        bytes = PackSamples<float>(samples);
        break;
    case Int32Samples:
        bytes = PackSamples<int32_t>(samples);
        break;
    case Int16Samples:
        bytes = PackSamples<int16_t>(samples);
        break;
    case Int8Samples:
        bytes = PackSamples<int8_t>(samples);
        break;
    default:
        throw std::invalid_argument("AddStream: unsupported sample format");
    }
    bytes.resize((bytes.size() + 3) / 4 * 4); // whole 32-bit words
    TankIndexRecord record{};
    record.Size = static_cast<int32_t>(10 + bytes.size() / 4);
    record.Type = Stream;
    record.Code = static_cast<int32_t>(StoreCode(store));
    record.Channel = channel;
    record.TimeStamp = time;
    record.DataOffset = AppendData(bytes.data(), bytes.size());
    record.DataFormat = format;
    record.Frequency = frequency;
    return AddRecord(record);
}

std::vector<unsigned char> TankBuilder::IndexBytes() const {
    std::vector<unsigned char> bytes(m_records.size() * sizeof(TankIndexRecord));
    if (!m_records.empty()) {
        std::memcpy(bytes.data(), m_records.data(), bytes.size());
    }
    return bytes;
}

wxString TankBuilder::WriteBlock(const wxString& tankFolder, const wxString& blockName) const {
    const wxString sep = wxFileName::GetPathSeparator();
    const wxString blockFolder = tankFolder + sep + blockName;
    if (!wxFileName::Mkdir(blockFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        throw std::runtime_error("cannot create block folder");
    }
    const wxString base =
        blockFolder + sep + wxFileName(tankFolder).GetFullName() + "_" + blockName;
    WriteFileBytes(base + ".tsq", IndexBytes());
    WriteFileBytes(base + ".tev", m_data);
    return blockFolder;
}

std::vector<TbkStore> TankBuilder::TbkStores() const {
    std::vector<TbkStore> stores;
    for (const TankIndexRecord& record : m_records) {
        if (record.Code <= 2 || record.Type == Mark) {
            continue; // the recording system's own records
        }
        std::string name = StoreCodeBytes(static_cast<uint32_t>(record.Code));
        auto store = std::find_if(stores.begin(), stores.end(),
                                  [&](const TbkStore& known) { return known.Name == name; });
        if (store == stores.end()) {
            TbkStore added;
            added.Name = name;
            added.Type = record.Type;
            added.Format = record.DataFormat;
            added.Rate = record.Frequency;
            const int perWord = record.Type == Snip ? 1 : SamplesPerWord(record.DataFormat);
            added.NumPoints = static_cast<int>(EventWordCount(record)) * std::max(perWord, 1);
            stores.push_back(added);
            store = stores.end() - 1;
        }
        store->NumChannels = std::max<int>(store->NumChannels, record.Channel);
    }
    return stores;
}

void WriteTbk(const wxString& path, const std::vector<TbkStore>& stores) {
    // Items are text between binary framing; readers pick out NAME=..;TYPE=..;VALUE=..; fields,
    // each ended by white space, and split the stores at [STOREHDRITEM].
    std::string text;
    for (size_t i = 0; i < stores.size(); ++i) {
        const TbkStore& store = stores[i];
        if (i > 0) {
            text += "[STOREHDRITEM]";
        }
        const auto field = [&text](const char* name, const char* type, const std::string& value) {
            text += std::string("NAME=") + name + ";TYPE=" + type + ";VALUE=" + value + ";\n";
        };
        field("StoreName", "L", store.Name);
        field("HeadName", "L", store.Name + "Head");
        field("Enabled", "L", "1");
        field("CircType", "L", "0");
        field("NumChan", "L", std::to_string(store.NumChannels));
        field("StrobeMode", "L", "0");
        field("TankEvType", "L", std::to_string(store.Type));
        field("NumPoints", "L", std::to_string(store.NumPoints));
        field("DataFormat", "L", std::to_string(store.Format));
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.10g", store.Rate);
        field("SampleFreq", "D", rate);
    }
    text += "[USERNOTEDELIMITER]\n";
    WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> SevFileBytes(const SevFileHeader& sev,
                                        const std::vector<double>& samples) {
    std::vector<unsigned char> data;
    switch (sev.Format) {
    case 0:
        data = PackSamples<float>(samples);
        break;
    case 1:
        data = PackSamples<int32_t>(samples);
        break;
    case 2:
        data = PackSamples<int16_t>(samples);
        break;
    case 3:
        data = PackSamples<int8_t>(samples);
        break;
    case 4:
        data = PackSamples<double>(samples);
        break;
    case 5:
        data = PackSamples<int64_t>(samples);
        break;
    default:
        throw std::invalid_argument("SevFileBytes: unsupported sample format");
    }
    std::vector<unsigned char> bytes(40 + data.size(), 0);
    if (!data.empty()) {
        std::memcpy(bytes.data() + 40, data.data(), data.size());
    }
    if (sev.Version > 0) {
        const uint64_t size = 40 + data.size();
        const uint16_t channels = 1;
        const uint16_t sampleBytes =
            static_cast<uint16_t>(samples.empty() ? 0 : data.size() / samples.size());
        std::memcpy(bytes.data(), &size, 8);
        std::memcpy(bytes.data() + 8, "SEV", 3);
        bytes[11] = sev.Version;
        std::memcpy(bytes.data() + 12, sev.Store.data(), std::min<size_t>(4, sev.Store.size()));
        std::memcpy(bytes.data() + 16, &sev.Channel, 2);
        std::memcpy(bytes.data() + 18, &channels, 2);
        std::memcpy(bytes.data() + 20, &sampleBytes, 2);
        bytes[24] = sev.Format;
        bytes[25] = sev.Decimation;
        std::memcpy(bytes.data() + 26, &sev.RateCode, 2);
    }
    return bytes;
}

double SevRate(const SevFileHeader& sev) {
    return std::ldexp(25000000.0, sev.RateCode - 12) / sev.Decimation;
}

std::string SevFileName(const std::string& tank, const std::string& block, const std::string& store,
                        uint16_t channel, unsigned hour) {
    std::string name = tank + "_" + block + "_" + store + "_ch" + std::to_string(channel);
    if (hour > 0) {
        name += "-" + std::to_string(hour) + "h";
    }
    return name + ".sev";
}

TankIndexRecord ChannelFileRecord(const char* store, uint16_t channel, double time, int32_t format,
                                  uint32_t count, uint32_t sampleBytes, uint64_t dataOffset,
                                  float frequency, bool flagged) {
    TankIndexRecord record{};
    record.Size = static_cast<int32_t>(10 + (static_cast<uint64_t>(count) * sampleBytes + 3) / 4);
    record.Type = flagged ? Stream | 0x10 : Stream;
    record.Code = static_cast<int32_t>(StoreCode(store));
    record.Channel = channel;
    record.TimeStamp = time;
    record.DataOffset = dataOffset;
    record.DataFormat = format;
    record.Frequency = frequency;
    return record;
}

void WriteFileBytes(const wxString& path, const std::vector<unsigned char>& bytes) {
    wxFile file;
    if (!file.Create(path, true) || file.Write(bytes.data(), bytes.size()) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.ToStdString());
    }
}

std::vector<unsigned char> ReadFileBytes(const wxString& path) {
    wxFile file(path);
    if (!file.IsOpened()) {
        throw std::runtime_error("cannot open " + path.ToStdString());
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(file.Length()));
    if (!bytes.empty() &&
        file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot read " + path.ToStdString());
    }
    return bytes;
}

TempFolder::TempFolder() {
    // A fresh name of our own: creating a folder fails where the name is taken.
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path =
            wxFileName::GetTempDir() + wxFileName::GetPathSeparator() +
            wxString::Format("vorlend-test-%08x", static_cast<unsigned>(random()));
        if (wxFileName::Mkdir(path, 0700)) {
            m_path = path;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    // Not the toolkit's recursive removal: on Windows it goes through the shell, which takes a
    // path past 260 characters for another one.
    std::error_code error;
    std::filesystem::remove_all(FsPath(m_path), error);
}

wxString TempFolder::operator/(const wxString& name) const {
    return m_path + wxFileName::GetPathSeparator() + name;
}

} // namespace testkit
