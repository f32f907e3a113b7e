// make_fuzz_seeds: writes the starting corpora of the fuzz targets, in each target's input layout,
// from blocks built in code with the tests' builders and from demo blocks that make_demo_tank
// wrote. Every block is also converted, so the PLX walk and the transfer start from real files.
//
// usage: make_fuzz_seeds CORPUS_FOLDER [DEMO_BLOCK_FOLDER...]

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "ConvertInput.h"
#include "PlxFile.h"
#include "SevBlockInput.h"
#include "TankBuilder.h"
#include "TransferInput.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/progress/ProgressSink.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/SampleFormat.h"
#include "formats/tdt/SortResultFile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Seeds stay small so that the fuzzer spends its time on variations, not on reading.
constexpr size_t kMaxIndexBytes = 16 * 1024;
// Only DemoBlock applies these caps. The index cap is then rounded down to whole records, but the
// data is cut at any byte, so an index record may point past the .tev bytes that were kept.
constexpr size_t kMaxDataBytes = 32 * 1024;

// A progress sink that drops every percentage, so converting the seed blocks shows nothing;
// ShowFilePercent is the one method it overrides.
class NoProgress : public ProgressSink {
protected:
    void ShowFilePercent(int32_t) override {}
};

// One block as raw bytes: Index is written as the .tsq and Data as the .tev, and Name serves both
// as the seed file's stem and as the block's scratch folder name.
struct Block {
    std::string Name;
    Bytes Index;
    Bytes Data;
};

// Copies the object's bytes as this build lays them out, padding and host byte order included, so
// a seed's header is the same struct the targets take from their input.
template <typename T> void Append(Bytes& out, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void AppendBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The target's subfolder is created on demand, so each fuzz target reads its own corpus folder
// under the corpus root.
void WriteSeed(const fs::path& corpus, const std::string& target, const std::string& name,
               const Bytes& bytes) {
    fs::create_directories(corpus / target);
    testkit::WriteFileBytes(wxString((corpus / target / name).string()), bytes);
}

// The block's PLX file as Vorlend writes it with the dialog's defaults and every channel.
Bytes Convert(const Block& block, const fs::path& scratch) {
    // Each block converts in scratch/Tank/<name>, and its PLX file lands beside that folder as
    // scratch/Tank/<name>.plx.
    const fs::path folder = scratch / "Tank" / block.Name;
    fs::create_directories(folder);
    // Only whole records reach the settings, so a trailing fragment is left out of them, while the
    // .tsq still receives every byte of the index.
    std::vector<TankIndexRecord> records(block.Index.size() / sizeof(TankIndexRecord));
    // For an empty index, data() may be null, and memcpy from null is undefined even for zero
    // bytes, so the copy is skipped.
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
    // A conversion that does not complete gives an empty vector; main treats that as fatal for the
    // whole run.
    if (!ConvertBlock(settings, progress).Completed) {
        return {};
    }
    return testkit::ReadFileBytes(settings.PlxPath);
}

// The PLX file as a sorter hands it back: units 0 to 3 dealt out over the spikes.
Bytes Sorted(const Bytes& plxBytes) {
    // Units go 0, 1, 2, 3, 0, ... in file order over spike blocks only, so five spikes get 0, 1,
    // 2, 3, 0 and other blocks keep their headers; the result is serialised again as a whole file.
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
        // Six rounds, i = 0 to 5: stream records alternate between channels 1 and 2 and cycle
        // their fourth argument over 0 to 3; snippets cycle channels 1 to 3 and their third
        // argument over 0 to 4; strobes alternate between off and on.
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
        // A record whose Type is none of the kinds the builder adds, set between the snippets of
        // Snp1.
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
        // The offset has only the top bit set, far beyond any data the block holds.
        tank.AddStream("LFP1", 1, 1.3, Int16Samples, {1, 2}).DataOffset = uint64_t{1} << 63;
        tank.AddStream("LFP1", 2, 1.4, Int8Samples, {1, 2}).DataFormat = 9;
        tank.AddSnip("eNeu", 3, 2, 1.5, {0.1f}).DataFormat = Int16Samples;
        blocks.push_back({"odd-records", tank.IndexBytes(), tank.DataBytes()});
    }
    // An index of 100 filler bytes with no .tev data.
    Bytes fragment(100, 0x5A);
    blocks.push_back({"fragment", fragment, {}});
    // The smallest case: no index bytes and no data.
    blocks.push_back({"empty", {}, {}});
    return blocks;
}

// A demo block's files, cut to whole records and a seed's size.
Block DemoBlock(const fs::path& folder) {
    Block block;
    // The name joins the parent folder's name and the folder's own, as demo-<tank>-<block>, so
    // blocks of the same name in different tanks get different seeds.
    block.Name =
        "demo-" + folder.parent_path().filename().string() + "-" + folder.filename().string();
    const wxString tsq = FindFirstBlockFile(folder.string(), "*.tsq");
    const wxString tev = FindFirstBlockFile(folder.string(), "*.tev");
    // A folder lacking either a .tsq or a .tev stops the whole run with status 1.
    if (tsq.empty() || tev.empty()) {
        std::fprintf(stderr, "make_fuzz_seeds: %s is not a block\n", folder.c_str());
        std::exit(1);
    }
    block.Index = testkit::ReadFileBytes(tsq);
    block.Data = testkit::ReadFileBytes(tev);
    // The index is cut to at most kMaxIndexBytes and then down to a multiple of the record size,
    // so no demo seed's index ends in a fragment.
    const size_t whole = std::min(block.Index.size(), kMaxIndexBytes);
    block.Index.resize(whole / sizeof(TankIndexRecord) * sizeof(TankIndexRecord));
    block.Data.resize(std::min(block.Data.size(), kMaxDataBytes));
    return block;
}

// A block folder with .sev files, as the .sev block target reads it.
struct SevBlock {
    // Options carries the flags and switched-off channels; its IndexBytes is filled in only when
    // WriteSevSeeds lays out the seed.
    std::string Name;
    SevBlockInput::Header Options{};
    Bytes Index;
    std::vector<std::pair<uint8_t, Bytes>> Files; // by place in SevBlockInput::kNames
};

Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A linear search of the target's name table; any name used in SevBlocks must appear there, or the
// run exits with status 1.
uint8_t NameIndex(const std::string& name) {
    for (size_t i = 0; i < SevBlockInput::kNameCount; ++i) {
        if (name == SevBlockInput::kNames[i]) {
            return static_cast<uint8_t>(i);
        }
    }
    std::fprintf(stderr, "make_fuzz_seeds: %s is not a name of the .sev block input\n",
                 name.c_str());
    std::exit(1);
}

// Evenly spaced values step * i, so Ramp(3, 2) gives 0, 2, 4.
std::vector<double> Ramp(size_t count, double step) {
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = step * static_cast<double>(i);
    }
    return values;
}

// The bytes of a .Tbk giving each store its rate.
Bytes TbkBytes(const fs::path& scratch, const std::vector<testkit::TbkStore>& stores) {
    // The .Tbk goes through a file because WriteTbk writes to a path; every call reuses
    // scratch/seed.Tbk and returns its bytes at once.
    fs::create_directories(scratch);
    const wxString path = (scratch / "seed.Tbk").string();
    testkit::WriteTbk(path, stores);
    return testkit::ReadFileBytes(path);
}

// A stream store of 2 channels and 256 points at the given rate.
testkit::TbkStore TbkStream(const std::string& name, double rate) {
    testkit::TbkStore store;
    store.Name = name;
    store.Type = Stream;
    store.NumChannels = 2;
    store.NumPoints = 256;
    store.Rate = rate;
    return store;
}

// The cases of the .sev tests: files alone with logs of several hours, index records pointing
// into the files, and damaged headers beside good ones.
std::vector<SevBlock> SevBlocks(const fs::path& scratch) {
    std::vector<SevBlock> blocks;
    // An index of a header and two marks, at 1000 and 1100, shared by the first and third blocks.
    testkit::TankBuilder marks;
    marks.AddHeader();
    marks.AddMark(1000.0, 1);
    marks.AddMark(1100.0, 2);
    testkit::SevFileHeader one;
    testkit::SevFileHeader two;
    two.Channel = 2;
    const double volt = 0.004 / 32768;
    {
        // Hour-0 and hour-1 files for channels 1 and 2, one of them named with Ch instead of ch.
        // The hour-0 log starts at sample 1 and has one gap; the hour-1 log's line ends in CR LF.
        SevBlock block{"files-and-logs", {}, marks.IndexBytes(), {}};
        block.Files = {
            {NameIndex("Tank_Block-1_LFP1_ch1.sev"), testkit::SevFileBytes(one, Ramp(300, volt))},
            {NameIndex("Tank_Block-1_LFP1_ch2.sev"), testkit::SevFileBytes(two, Ramp(300, -volt))},
            {NameIndex("Tank_Block-1_LFP1_ch1-1h.sev"),
             testkit::SevFileBytes(one, Ramp(100, volt))},
            {NameIndex("Tank_Block-1_LFP1_Ch2-1h.sev"),
             testkit::SevFileBytes(two, Ramp(100, volt))},
            {NameIndex("LFP1_log.txt"),
             TextBytes("recording started at sample: 1\n"
                       "gap detected. last saved sample: 202, new saved sample: 260\n")},
            {NameIndex("LFP1-1h_log.txt"),
             TextBytes("gap detected. last saved sample: 450, new saved sample: 1000\r\n")},
            {NameIndex("Tank_Block-1.Tbk"),
             TbkBytes(scratch, {TbkStream("LFP1", 1017.25), TbkStream("RAW2", 6103.515625)})},
        };
        blocks.push_back(block);
    }
    {
        testkit::TankBuilder tank;
        tank.AddHeader();
        tank.AddMark(1000.0, 1);
        // Three channel-file records per channel, at 1002.0, 1002.5 and 1003.0, with the argument
        // after 4 taking 40, 440 and 840.
        for (uint16_t channel : {1, 2}) {
            for (int record = 0; record < 3; ++record) {
                tank.AddRecord(testkit::ChannelFileRecord("LFP1", channel, 1002.0 + record * 0.5, 0,
                                                          100, 4, 40 + record * 400, 1017.25f));
            }
        }
        tank.AddMark(1100.0, 2);
        SevBlock block{"indexed", {}, tank.IndexBytes(), {}};
        // The target clears a channel when bit channel-1 is set, so the value 2 (bit 1) is channel
        // 2.
        block.Options.ChannelsOff = 2; // channel 2 switched off
        block.Files = {
            {NameIndex("Tank_Block-1_LFP1_ch1.sev"), testkit::SevFileBytes(one, Ramp(250, volt))},
            {NameIndex("Tank_Block-1_LFP1_ch2.sev"), testkit::SevFileBytes(two, Ramp(300, volt))},
        };
        blocks.push_back(block);
    }
    {
        testkit::SevFileHeader damagedRate = one;
        damagedRate.RateCode = 258;
        testkit::SevFileHeader otherChannel = two;
        otherChannel.Channel = 42040;
        testkit::SevFileHeader raw;
        raw.Store = "RAW2";
        raw.Format = 2; // int16
        raw.Decimation = 4;
        testkit::SevFileHeader rawLater = raw;
        rawLater.Channel = 4;
        rawLater.Version = 1;
        SevBlock block{"damaged-headers", {}, marks.IndexBytes(), {}};
        block.Options.Flags = 1; // RAW2
        // The channel-3 file is built from a default header.
        block.Files = {
            {NameIndex("Tank_Block-1_LFP1_ch1.sev"),
             testkit::SevFileBytes(damagedRate, Ramp(30, volt))},
            {NameIndex("Tank_Block-1_LFP1_ch2.sev"),
             testkit::SevFileBytes(otherChannel, Ramp(30, volt))},
            {NameIndex("Tank_Block-1_LFP1_ch3.sev"), testkit::SevFileBytes({}, Ramp(30, volt))},
            {NameIndex("Tank_Block-1_RAW2_ch1.sev"), testkit::SevFileBytes(raw, Ramp(600, 3))},
            {NameIndex("Tank_Block-1_RAW2_ch4-1h.sev"),
             testkit::SevFileBytes(rawLater, Ramp(40, 1))},
            {NameIndex("RAW2_log.txt"),
             TextBytes("recording started at sample: 5\n"
                       "gap detected. last saved sample: 300, new saved sample: 4000\n")},
            {NameIndex("Tank_Block-1.Tbk"),
             TbkBytes(scratch, {TbkStream("LFP1", 1017.25),
                                TbkStream("RAW2", std::numeric_limits<double>::infinity())})},
        };
        blocks.push_back(block);
    }
    return blocks;
}

size_t WriteSevSeeds(const fs::path& corpus, const fs::path& scratch) {
    size_t seeds = 0;
    for (const SevBlock& block : SevBlocks(scratch)) {
        Bytes seed;
        SevBlockInput::Header options = block.Options;
        // The header records the index's length, so the target can take exactly those bytes before
        // the file entries.
        options.IndexBytes = static_cast<uint16_t>(block.Index.size());
        Append(seed, options);
        AppendBytes(seed, block.Index);
        for (const auto& [name, bytes] : block.Files) {
            Append(seed, SevBlockInput::File{name, 0, static_cast<uint16_t>(bytes.size())});
            AppendBytes(seed, bytes);
            // The same file to the texts target: its name and header are read there too.
            Bytes text;
            // Texts layout: 700 saved samples; the text is cut into two logs at half the file's
            // size; and the hour byte 9, which the target turns into a later log of hour 1 + 9 =
            // 10.
            Append(text, uint32_t{700});
            Append(text, static_cast<uint16_t>(bytes.size() / 2));
            Append(text, uint8_t{9});
            AppendBytes(text, bytes);
            // Seeds are named by the file's place in the name table, such as files-and-logs-3.
            WriteSeed(corpus, "sev_texts", block.Name + "-" + std::to_string(name), text);
            ++seeds;
        }
        WriteSeed(corpus, "sev_block", block.Name, seed);
        ++seeds;
    }
    // Each known name goes to the texts target as its whole text, with 0 saved samples, a cut at 1
    // and a later hour of 1, so the name parsers read it as a name.
    for (const char* name : SevBlockInput::kNames) {
        Bytes text;
        Append(text, uint32_t{0});
        Append(text, uint16_t{1});
        Append(text, uint8_t{0});
        AppendBytes(text, TextBytes(name));
        WriteSeed(corpus, "sev_texts", std::string("name-") + name, text);
        ++seeds;
    }
    return seeds;
}

// A sort of each block with spikes, as the conversion reads it: codes -1 to 5 dealt out over
// the records, and one code short, as a sort made for another index.
size_t WriteSortSeeds(const fs::path& corpus, const std::vector<Block>& blocks) {
    // Codes run i % 7 - 1, that is -1, 0, 1, ..., 5, and then -1 again at i = 7, for as many codes
    // as SortCodeCount gives for the block's record count.
    size_t seeds = 0;
    for (const Block& block : blocks) {
        const size_t records = block.Index.size() / sizeof(TankIndexRecord);
        SortResult sort;
        for (size_t i = 0; i < SortCodeCount(records); ++i) {
            sort.Codes.push_back(static_cast<int8_t>(static_cast<int>(i % 7) - 1));
        }
        sort.ChannelMap[1] = 1;
        // The second seed drops the sort file's last byte, so its size fits no index and the
        // target must see the block fail in words.
        for (bool fits : {true, false}) {
            Bytes sortBytes = SortResultBytes(sort);
            if (!fits) {
                sortBytes.pop_back();
            }
            // Layout of the sort_result target: default settings, the index length as 32 bits, the
            // index, then the sort file to the end.
            Bytes seed;
            Append(seed, ConvertInput::Settings{});
            Append(seed, static_cast<uint32_t>(block.Index.size()));
            AppendBytes(seed, block.Index);
            AppendBytes(seed, sortBytes);
            WriteSeed(corpus, "sort_result", block.Name + (fits ? "" : "-other-index"), seed);
            ++seeds;
        }
    }
    return seeds;
}

} // namespace

int main(int argc, char** argv) {
    // A missing corpus folder argument prints the usage line and returns status 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER [DEMO_BLOCK_FOLDER...]\n");
        return 2;
    }
    // The toolkit stays initialised for the run, as the conversion code uses wx strings and files;
    // logging is turned off so failures of the odd blocks print nothing.
    wxInitializer toolkit;
    wxLog::EnableLogging(false);
    // The odd blocks fail checks on purpose; the seeds need only the files.
    wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString&, const wxString&) {});
    const fs::path corpus = argv[1];
    // Conversions and .Tbk files are written under the corpus in .scratch, which is removed at the
    // end; any error from that removal is ignored.
    const fs::path scratch = corpus / ".scratch";

    std::vector<Block> blocks = BuiltBlocks();
    for (int i = 2; i < argc; ++i) {
        blocks.push_back(DemoBlock(argv[i]));
    }
    size_t seeds = 0;
    for (const Block& block : blocks) {
        // The block_scan target reads the index bytes alone.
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
        // Every block must convert, as the plx_walk and transfer seeds are built from its PLX
        // file.
        if (plx.empty()) {
            std::fprintf(stderr, "make_fuzz_seeds: %s did not convert\n", block.Name.c_str());
            return 1;
        }
        // Each PLX file is preceded by a buffer size of 0, 17 or 4096 bytes, giving three plx_walk
        // seeds.
        for (uint16_t bufferBytes : {uint16_t{0}, uint16_t{17}, uint16_t{4096}}) {
            Bytes seed;
            Append(seed, bufferBytes);
            AppendBytes(seed, plx);
            WriteSeed(corpus, "plx_walk", block.Name + "-" + std::to_string(bufferBytes), seed);
        }
        // Transfer seeds carry the index beside the PLX file with its units reassigned by Sorted,
        // so most spikes' units differ from the index's codes; the five flag values give five
        // option mixes.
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
        // Per block: one block_scan seed, two convert seeds, three plx_walk seeds and five
        // transfer seeds, 11 in all.
        seeds += 1 + 2 + 3 + 5;
    }
    seeds += WriteSevSeeds(corpus, scratch);
    seeds += WriteSortSeeds(corpus, blocks);
    std::error_code error;
    fs::remove_all(scratch, error);
    std::printf("%zu seeds from %zu blocks in %s\n", seeds, blocks.size(), corpus.c_str());
    return 0;
}
