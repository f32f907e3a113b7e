// Writes two blocks whose one stream store holds the same samples: in the .tev, as index records
// of RECORD_SAMPLES int16 samples each (256 by default; 4096 as a monitor stream is recorded
// today, each record then four continuous blocks) (Tev/Block-1), and in one .sev file per channel
// with no index records (Sev/Block-1), so the conversion benchmark can time both ways a recorder
// keeps a stream.
//
// usage: make_stream_blocks OUT_FOLDER SAMPLE_BYTES [CHANNELS [RECORD_SAMPLES]]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/tdt/SevFile.h"
#include "formats/tdt/TankIndexRecord.h"

namespace {
constexpr uint16_t kRateCode = 2;   // 24414.0625 Hz
constexpr uint8_t kDecimation = 24; // / 24: an LFP's 1017.25 Hz
// The block's start time in seconds. Both marks and every stream record's time stamp are counted
// from it.
constexpr double kStart = 1700000000.0;

// A mark record with only its size, type, code and time set; value-initialisation zeroes the rest.
// The start mark gets code 1 and the stop mark code 2.
TankIndexRecord MarkRecord(double time, int32_t code) {
    TankIndexRecord record{};
    record.Size = 10;
    record.Type = Mark;
    record.Code = code;
    record.TimeStamp = time;
    return record;
}

// The samples of one record of a channel: noise that does not compress or repeat.
void FillSamples(std::vector<int16_t>& samples, uint32_t& state) {
    for (int16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<int16_t>(state >> 16);
    }
}

void Write(std::ofstream& out, const void* bytes, size_t count) {
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: make_stream_blocks OUT_FOLDER SAMPLE_BYTES [CHANNELS [RECORD_SAMPLES]]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    // strtoull gives 0 for a size that is not a number. Records then comes out 0, and only the two
    // marks and the .sev headers are written.
    const uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
    const uint16_t channels = argc > 3 ? static_cast<uint16_t>(std::atoi(argv[3])) : 16;
    const uint32_t recordSamples = argc > 4 ? static_cast<uint32_t>(std::atoi(argv[4])) : 256;
    if (channels == 0 || recordSamples == 0 || recordSamples % 2 != 0) {
        std::fprintf(stderr, "make_stream_blocks: CHANNELS above 0, RECORD_SAMPLES even\n");
        return 2;
    }
    // Whole records per channel, with any remainder dropped. For example, 1000000000 bytes with
    // 256 samples and 16 channels gives 1000000000 / 512 = 1953125, then / 16 = 122070 records.
    const uint64_t records = bytes / (recordSamples * 2) / channels;
    // 25000000 × 2^(2 − 12) = 24414.0625 Hz, and dividing by the decimation of 24 gives 1017.25
    // Hz. Each record's time stamp and frequency use this rate.
    const double rate = std::ldexp(25000000.0, kRateCode - 12) / kDecimation;
    // Packs the four characters, the first in the low byte. The same name appears in the .sev
    // headers and file names.
    const uint32_t code = 'L' | 'F' << 8 | 'P' << 16 | '1' << 24;

    const fs::path tevBlock = out / "Tev" / "Block-1";
    const fs::path sevBlock = out / "Sev" / "Block-1";
    fs::create_directories(tevBlock);
    fs::create_directories(sevBlock);
    std::ofstream tevIndex(tevBlock / "Tev_Block-1.tsq", std::ios::binary);
    std::ofstream tevData(tevBlock / "Tev_Block-1.tev", std::ios::binary);
    // The Sev block's index holds only the two marks, and its .tev stays empty: its samples live
    // in the channel files alone.
    std::ofstream sevIndex(sevBlock / "Sev_Block-1.tsq", std::ios::binary);
    std::ofstream sevEmpty(sevBlock / "Sev_Block-1.tev", std::ios::binary);
    std::vector<std::ofstream> sevFiles;
    for (uint16_t channel = 1; channel <= channels; ++channel) {
        sevFiles.emplace_back(sevBlock / ("Sev_Block-1_LFP1_ch" + std::to_string(channel) + ".sev"),
                              std::ios::binary);
        SevHeader header{};
        // The size can be known before any sample is written, because every channel gets the same
        // number of records.
        header.FileSize = kSevHeaderBytes + records * recordSamples * 2;
        std::memcpy(header.FileType, "SEV", 3);
        header.Version = 3;
        std::memcpy(header.StoreName, "LFP1", 4);
        header.Channel = channel;
        header.ChannelCount = channels;
        header.BytesPerSample = 2;
        header.DataFormat = SevInt16;
        header.Decimation = kDecimation;
        header.RateCode = kRateCode;
        Write(sevFiles.back(), &header, sizeof header);
    }

    const TankIndexRecord start = MarkRecord(kStart, 1);
    Write(tevIndex, &start, sizeof start);
    Write(sevIndex, &start, sizeof start);
    std::vector<int16_t> samples(recordSamples);
    uint32_t state = 5;
    uint64_t offset = 0;
    // Channels are inner, so the .tev interleaves one record of each channel in turn. The offset
    // grows by one record's bytes and is where each index record finds its samples.
    for (uint64_t n = 0; n < records; ++n) {
        for (uint16_t channel = 1; channel <= channels; ++channel) {
            FillSamples(samples, state);
            TankIndexRecord record{};
            record.Size = 10 + recordSamples / 2;
            record.Type = Stream;
            record.Code = static_cast<int32_t>(code);
            record.Channel = channel;
            // Every channel's record n has the same time. With 256 samples, record 1 starts 256 /
            // 1017.25 ≈ 0.2517 s after kStart.
            record.TimeStamp = kStart + static_cast<double>(n * recordSamples) / rate;
            record.DataOffset = offset;
            record.DataFormat = 2;
            record.Frequency = static_cast<float>(rate);
            Write(tevIndex, &record, sizeof record);
            Write(tevData, samples.data(), recordSamples * 2);
            Write(sevFiles[channel - 1], samples.data(), recordSamples * 2);
            offset += recordSamples * 2;
        }
    }
    // The stop mark comes one second after the end of the last record's samples.
    const TankIndexRecord stop =
        MarkRecord(kStart + static_cast<double>(records * recordSamples) / rate + 1, 2);
    Write(tevIndex, &stop, sizeof stop);
    Write(sevIndex, &stop, sizeof stop);
    // Prints both block folders for whatever runs the benchmark to read.
    std::printf("%s\n%s\n", tevBlock.string().c_str(), sevBlock.string().c_str());
    return 0;
}
