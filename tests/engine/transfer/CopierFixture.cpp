#include "tests/engine/transfer/CopierFixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include <wx/filename.h>

namespace copiertest {

using testkit::PlxBlock;
using testkit::PlxFile;
using testkit::TankBuilder;

TankBuilder RecordedBlock() {
    TankBuilder block;
    block.AddHeader();
    block.AddMark(1000.0, 0x8801);
    const std::vector<float> wave = {0.1f, -0.2f, 0.3f, -0.4f};
    double time = 1000.0;
    for (int round = 0; round < 4; ++round) {
        block.AddStream("LFP1", 1, time, 2, {1, -2, 3, -4, 5});
        block.AddSnip("eNeu", static_cast<uint16_t>(1 + round % 2), 0, time + 0.001, wave);
        block.AddStrobe("Strb", time + 0.002, 17.0 + round);
        block.AddSnip("eNe2", 5, 0, time + 0.003, wave);
        TankIndexRecord unknown{};
        unknown.Size = 10;
        unknown.Type = 0x1234; // a type no one acts on
        unknown.Code = round;
        block.AddRecord(unknown);
        block.AddSnip("eNeu", 2, 0, time + 0.004, wave);
        time += 0.01;
    }
    block.AddMark(1001.0, 0x8801);
    return block;
}

TankBuilder SingleStoreBlock() {
    TankBuilder block;
    block.AddHeader();
    block.AddMark(1000.0, 0x8801);
    const std::vector<float> wave = {0.1f, -0.2f, 0.3f, -0.4f};
    block.AddSnip("eNeu", 1, 4, 1000.001, wave);
    block.AddStream("LFP1", 1, 1000.002, 2, {1, -2, 3}).SortCode = 0x01FF;
    block.AddSnip("eNeu", 3, 0, 1000.003, wave);
    block.AddStrobe("Strb", 1000.004, 5.0).SortCode = 7;
    block.AddSnip("eNeu", 3, 1, 1000.005, wave);
    block.AddSnip("eNeu", 2, 9, 1000.006, wave);
    block.AddMark(1001.0, 0x8801);
    return block;
}

double StartOf(const TankBuilder& block) {
    bool snip = false;
    double earliest = 0;
    for (const auto& record : block.Records()) {
        if (record.Type == Mark) {
            return record.TimeStamp;
        }
        if (record.Type == Snip && (!snip || record.TimeStamp < earliest)) {
            earliest = record.TimeStamp;
            snip = true;
        }
    }
    return earliest;
}

int64_t TicksOf(const TankBuilder& block, double time) {
    return std::llround((time - StartOf(block)) * 1e6);
}

PlxFile SortedPlxFor(const TankBuilder& block, const std::vector<int16_t>& units) {
    PlxFile plx = PlxFile::WithChannels(2, 1, 1);
    const double start = StartOf(block);
    size_t spike = 0;
    for (const auto& record : block.Records()) {
        if (record.Type == Stream) {
            PlxBlock continuous;
            continuous.Header.BlockType = PlxContinuousBlock;
            continuous.Header.WaveformCount = 1;
            continuous.Header.NumberOfWordsInWaveform = 300; // more than a spike ever has
            continuous.Samples.assign(300, 7);
            plx.Blocks.push_back(continuous);
        } else if (record.Type == StrobeOn) {
            PlxBlock event;
            event.Header.BlockType = PlxEventBlock;
            event.Header.Channel = 257;
            event.Header.Unit = 17;
            plx.Blocks.push_back(event);
        } else if (record.Type == Snip) {
            const int16_t unit = units.empty() ? 0 : units[spike % units.size()];
            plx.Blocks.push_back(testkit::MakeSpikeBlock(static_cast<int16_t>(record.Channel), unit,
                                                         {1, 2, 3, 4, 5, 6, 7, 8}));
            testkit::SetTicks(plx.Blocks.back().Header,
                              std::llround((record.TimeStamp - start) * 1e6));
            ++spike;
        }
    }
    return plx;
}

std::vector<unsigned char> ExpectedIndex(const TankBuilder& block, const PlxFile& sorted) {
    TankBuilder expected = block;
    const auto spikes = sorted.SpikeBlocks();
    size_t next = 0;
    for (auto& record : expected.Records()) {
        if (record.Type == Snip && next < spikes.size()) {
            record.Channel = static_cast<uint16_t>(spikes[next]->Header.Channel);
            record.SortCode = static_cast<uint16_t>(spikes[next]->Header.Unit);
            ++next;
        }
    }
    return expected.IndexBytes();
}

SortedTank::SortedTank(const TankBuilder& block, const PlxFile& sorted) {
    Tank = Root / "Rat1";
    BlockFolder = block.WriteBlock(Tank, "Block-3");
    Plx = Tank + wxFileName::GetPathSeparator() + "Block-3.plx";
    Index = BlockFolder + wxFileName::GetPathSeparator() + "Rat1_Block-3.tsq";
    sorted.Save(Plx);
    OldIndex = block.IndexBytes();
    NewIndex = ExpectedIndex(block, sorted);
}

wxString SortFileOf(const SortedTank& tank, const wxString& name, const wxString& store) {
    const wxString separator = wxFileName::GetPathSeparator();
    return tank.BlockFolder + separator + "sort" + separator + name + separator + store +
           ".SortResult";
}

std::map<wxString, std::vector<unsigned char>> Snapshot(const wxString& folder) {
    namespace fs = std::filesystem;
    std::map<wxString, std::vector<unsigned char>> files;
    for (const auto& entry : fs::directory_iterator(fs::path(folder.ToStdString()))) {
        const wxString name = wxString(entry.path().filename().string());
        std::vector<unsigned char> content;
        auto text = [&](const std::string& s) { content.assign(s.begin(), s.end()); };
        if (entry.is_symlink()) {
            text("-> " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            text("<folder>");
        } else if (!entry.is_regular_file()) {
            text("<special>"); // a named pipe would block a read
        } else {
            content = testkit::ReadFileBytes(wxString(entry.path().string()));
        }
        files[name] = content;
    }
    return files;
}

bool Exists(const wxString& path) {
    std::error_code error;
    return std::filesystem::exists(
        std::filesystem::symlink_status(std::filesystem::path(path.ToStdString()), error));
}

std::vector<int16_t> SortAsASorter(const wxString& plxPath, size_t shift, int unitCount) {
    testkit::PlxFile plx = testkit::PlxFile::Load(plxPath);
    std::vector<int16_t> units;
    for (auto& block : plx.Blocks) {
        if (block.Header.BlockType == PlxSpikeBlock) {
            block.Header.Unit = static_cast<int16_t>(1 + (units.size() + shift) % unitCount);
            units.push_back(block.Header.Unit);
        }
    }
    plx.Save(plxPath);
    return units;
}

size_t GiveSnipUnits(testkit::TankBuilder& block, const char* store,
                     const std::set<uint16_t>& channels, const std::vector<int16_t>& units) {
    size_t next = 0;
    for (auto& record : block.Records()) {
        if (record.Type == Snip && record.Code == static_cast<int32_t>(testkit::StoreCode(store)) &&
            channels.count(record.Channel) > 0 && next < units.size()) {
            record.SortCode = static_cast<uint16_t>(units[next++]);
        }
    }
    return next;
}

} // namespace copiertest
