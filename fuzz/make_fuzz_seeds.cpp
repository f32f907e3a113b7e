// make_fuzz_seeds: writes the starting corpora of the fuzz targets, in each target's input layout,
// from blocks built in code with the tests' builders and from demo blocks that make_demo_tank
// wrote. Every block is also converted, so the PLX walk and the transfer start from real files.
//
// usage: make_fuzz_seeds CORPUS_FOLDER [DEMO_BLOCK_FOLDER...]

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "ConvertInput.h"
#include "PlxFile.h"
#include "TankBuilder.h"
#include "TransferInput.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/progress/ProgressSink.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/SampleFormat.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Seeds stay small so that the fuzzer spends its time on variations, not on reading.
constexpr size_t kMaxIndexBytes = 16 * 1024;
constexpr size_t kMaxDataBytes = 32 * 1024;

class NoProgress : public ProgressSink {
protected:
    void ShowFilePercent(int32_t) override {}
};

struct Block {
    std::string Name;
    Bytes Index;
    Bytes Data;
};

template <typename T> void Append(Bytes& out, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void AppendBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void WriteSeed(const fs::path& corpus, const std::string& target, const std::string& name,
               const Bytes& bytes) {
    fs::create_directories(corpus / target);
    testkit::WriteFileBytes(wxString((corpus / target / name).string()), bytes);
}

// The block's PLX file as Vorlend writes it with the dialog's defaults and every channel.
Bytes Convert(const Block& block, const fs::path& scratch) {
    const fs::path folder = scratch / "Tank" / block.Name;
    fs::create_directories(folder);
    std::vector<TankIndexRecord> records(block.Index.size() / sizeof(TankIndexRecord));
    if (!records.empty()) {
        std::memcpy(records.data(), block.Index.data(), records.size() * sizeof(TankIndexRecord));
    }
    ConversionSettings settings = ConvertInput::MakeSettings(ConvertInput::Settings{}, records);
    settings.ConvertAllBlocks = true;
    settings.TsqPath = (folder / "index.tsq").string();
    settings.TevPath = (folder / "data.tev").string();
    settings.PlxPath = (scratch / "Tank" / (block.Name + ".plx")).string();
    testkit::WriteFileBytes(settings.TsqPath, block.Index);
    testkit::WriteFileBytes(settings.TevPath, block.Data);
    NoProgress progress;
    if (!ConvertBlock(settings, progress).Completed) {
        return {};
    }
    return testkit::ReadFileBytes(settings.PlxPath);
}

// The PLX file as a sorter hands it back: units 0 to 3 dealt out over the spikes.
Bytes Sorted(const Bytes& plxBytes) {
    testkit::PlxFile plx = testkit::PlxFile::Parse(plxBytes);
    int16_t unit = 0;
    for (testkit::PlxBlock& block : plx.Blocks) {
        if (block.Header.BlockType == PlxSpikeBlock) {
            block.Header.Unit = unit;
            unit = static_cast<int16_t>((unit + 1) % 4);
        }
    }
    return plx.Bytes();
}

// Blocks built record by record: each kind of record, each sample format, and the odd ones.
std::vector<Block> BuiltBlocks() {
    std::vector<Block> blocks;
    {
        testkit::TankBuilder tank;
        tank.AddHeader();
        tank.AddMark(1000.0, 1);
        for (int i = 0; i < 6; ++i) {
            const double t = 1000.0 + 0.01 * i;
            tank.AddStream("LFP1", static_cast<uint16_t>(1 + i % 2), t, i % 4,
                           {0.001, -0.002, 3, -4, 5, 100, -100, 0});
            tank.AddSnip("eNeu", static_cast<uint16_t>(1 + i % 3), static_cast<uint16_t>(i % 5),
                         t + 0.001, {0.0001f, -0.0002f, 0.0003f, -0.0004f, 0.001f});
            tank.AddStrobe("Strb", t + 0.002, 3.9 * i, i % 2 ? StrobeOff : StrobeOn);
        }
        tank.AddMark(1001.0, 2);
        blocks.push_back({"all-kinds", tank.IndexBytes(), tank.DataBytes()});
    }
    {
        testkit::TankBuilder tank; // two snippet stores and records of no one's type
        tank.AddMark(5.0, 1);
        tank.AddSnip("Snp1", 1, 0, 5.1, {0.5f, -0.5f});
        tank.AddSnip("eNeu", 2, 1, 5.2, {0.25f});
        TankIndexRecord unknown{};
        unknown.Size = 10;
        unknown.Type = 0x1234;
        unknown.Code = 77;
        tank.AddRecord(unknown);
        tank.AddSnip("Snp1", 130, 7, 5.3, {0.125f});
        blocks.push_back({"two-snippet-stores", tank.IndexBytes(), tank.DataBytes()});
    }
    {
        testkit::TankBuilder tank; // sizes, offsets and formats no recording has
        tank.AddSnip("eNeu", 1, 0, 1.0, {0.1f}).Size = 0;
        tank.AddSnip("eNeu", 1, 0, 1.1, {0.1f}).Size = 9;
        tank.AddSnip("eNeu", 1, 0, 1.2, {0.1f}).Size = 300;
        tank.AddStream("LFP1", 1, 1.3, Int16Samples, {1, 2}).DataOffset = uint64_t{1} << 63;
        tank.AddStream("LFP1", 2, 1.4, Int8Samples, {1, 2}).DataFormat = 9;
        tank.AddSnip("eNeu", 3, 2, 1.5, {0.1f}).DataFormat = Int16Samples;
        blocks.push_back({"odd-records", tank.IndexBytes(), tank.DataBytes()});
    }
    Bytes fragment(100, 0x5A);
    blocks.push_back({"fragment", fragment, {}});
    blocks.push_back({"empty", {}, {}});
    return blocks;
}

// A demo block's files, cut to whole records and a seed's size.
Block DemoBlock(const fs::path& folder) {
    Block block;
    block.Name =
        "demo-" + folder.parent_path().filename().string() + "-" + folder.filename().string();
    const wxString tsq = FindFirstBlockFile(folder.string(), "*.tsq");
    const wxString tev = FindFirstBlockFile(folder.string(), "*.tev");
    if (tsq.empty() || tev.empty()) {
        std::fprintf(stderr, "make_fuzz_seeds: %s is not a block\n", folder.c_str());
        std::exit(1);
    }
    block.Index = testkit::ReadFileBytes(tsq);
    block.Data = testkit::ReadFileBytes(tev);
    const size_t whole = std::min(block.Index.size(), kMaxIndexBytes);
    block.Index.resize(whole / sizeof(TankIndexRecord) * sizeof(TankIndexRecord));
    block.Data.resize(std::min(block.Data.size(), kMaxDataBytes));
    return block;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER [DEMO_BLOCK_FOLDER...]\n");
        return 2;
    }
    wxInitializer toolkit;
    wxLog::EnableLogging(false);
    // The odd blocks fail checks on purpose; the seeds need only the files.
    wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString&, const wxString&) {});
    const fs::path corpus = argv[1];
    const fs::path scratch = corpus / ".scratch";

    std::vector<Block> blocks = BuiltBlocks();
    for (int i = 2; i < argc; ++i) {
        blocks.push_back(DemoBlock(argv[i]));
    }
    size_t seeds = 0;
    for (const Block& block : blocks) {
        WriteSeed(corpus, "block_scan", block.Name, block.Index);

        // The dialog's defaults, then the same block without waveforms and with every setting
        // at an extreme.
        for (int variant = 0; variant < 2; ++variant) {
            ConvertInput::Settings settings{};
            if (variant == 1) {
                settings.Flags = 3;
                settings.ScaleChoice = 2;
                settings.AdcBitsChoice = 7;
                settings.PreampChoice = 2;
                settings.SorterChoice = 3;
            }
            Bytes seed;
            Append(seed, settings);
            Append(seed, static_cast<uint32_t>(block.Index.size()));
            AppendBytes(seed, block.Index);
            AppendBytes(seed, block.Data);
            WriteSeed(corpus, "convert", block.Name + "-" + std::to_string(variant), seed);
        }

        const Bytes plx = Convert(block, scratch);
        if (plx.empty()) {
            std::fprintf(stderr, "make_fuzz_seeds: %s did not convert\n", block.Name.c_str());
            return 1;
        }
        for (uint16_t bufferBytes : {uint16_t{0}, uint16_t{17}, uint16_t{4096}}) {
            Bytes seed;
            Append(seed, bufferBytes);
            AppendBytes(seed, plx);
            WriteSeed(corpus, "plx_walk", block.Name + "-" + std::to_string(bufferBytes), seed);
        }
        for (uint8_t flags : {uint8_t{0}, uint8_t{1}, uint8_t{6}, uint8_t{8}, uint8_t{16}}) {
            TransferInput::Options options{};
            options.Flags = flags;
            Bytes seed;
            Append(seed, options);
            Append(seed, static_cast<uint32_t>(block.Index.size()));
            AppendBytes(seed, block.Index);
            AppendBytes(seed, Sorted(plx));
            WriteSeed(corpus, "transfer", block.Name + "-" + std::to_string(flags), seed);
        }
        seeds += 1 + 2 + 3 + 5;
    }
    std::error_code error;
    fs::remove_all(scratch, error);
    std::printf("%zu seeds from %zu blocks in %s\n", seeds, blocks.size(), corpus.c_str());
    return 0;
}
