// Files beyond 4 GiB, made sparse so that they cost no disk: a data file whose samples lie past
// 4 GiB (and across the 4 GiB boundary) through the conversion, and a PLX file whose last spike
// lies past 4 GiB through the transfer, each also through its command-line tool. A position or
// length cut to 32 bits anywhere would read the wrong samples or the wrong block header, and the
// progress percentages, taken from totals beyond 32 bits, must still run from 0 to 100.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <wx/file.h>

#include "HostileSupport.h"
#include "PlxFile.h"
#include "formats/tdt/SampleFormat.h"

namespace {

constexpr uint64_t kFourGiB = uint64_t{1} << 32;

// Writes bytes at an offset of an existing file, leaving a hole before them.
void WriteAt(const wxString& path, uint64_t offset, const void* bytes, size_t count) {
    wxFile file(path, wxFile::read_write);
    ASSERT_TRUE(file.IsOpened());
    ASSERT_EQ(file.Seek(static_cast<wxFileOffset>(offset)), static_cast<wxFileOffset>(offset));
    ASSERT_EQ(file.Write(bytes, count), count);
}

TEST(LargeFiles, SamplesPastFourGibibytesConvertToTheirOwnValues) {
    testkit::TempFolder root;
    testkit::TankBuilder tank;
    tank.AddMark(10.0, 1);
    // Each record points at its own samples: just past 4 GiB, across the 8 GiB boundary, at
    // 6 GiB, and one at 4 GiB itself that a 32-bit offset would take for offset 0.
    const struct {
        uint64_t Offset;
        std::vector<int16_t> Samples;
    } streams[] = {
        {kFourGiB + 8, {1000, -1000, 2000, -2000}},
        {2 * kFourGiB - 4, {111, 222, 333, 444}},
        {6 * (kFourGiB / 4), {-5, 5, -6, 6}},
        {kFourGiB, {7, 8, 9, 10}},
    };
    for (const auto& stream : streams) {
        tank.AddStream("LFP1", 1, 10.1, Int16Samples, {0, 0, 0, 0}).DataOffset = stream.Offset;
    }
    tank.AddSnip("eNeu", 2, 3, 10.2, {0.f, 0.f}).DataOffset = 5 * kFourGiB + 12;
    tank.AddMark(11.0, 2);
    const wxString block = tank.WriteBlock(root / "Rat1", "Block-3");
    const wxString data = block + "/Rat1_Block-3.tev";
    const int16_t zeros[4] = {-32768, -32768, -32768, -32768}; // what offset 0 holds
    WriteAt(data, 0, zeros, sizeof zeros);
    for (const auto& stream : streams) {
        WriteAt(data, stream.Offset, stream.Samples.data(), stream.Samples.size() * 2);
    }
    const float spike[2] = {0.001f, -0.002f};
    WriteAt(data, 5 * kFourGiB + 12, spike, sizeof spike);
    ASSERT_GT(wxFile(data).Length(), static_cast<wxFileOffset>(5 * kFourGiB));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const ConversionSettings settings = hostile::DialogSettingsFor(block);
    hostile::RecordedProgress progress;
    testkit::CheckCapture checks;
    ASSERT_TRUE(ConvertBlock(settings, progress).Completed);
    EXPECT_TRUE(checks.Checks().empty());
    const testkit::PlxFile plx = testkit::PlxFile::Load(settings.PlxPath);
    ASSERT_EQ(plx.Blocks.size(), 5u);
    // Int16 samples ÷ the scale factor 10^6 are microvolts: 1000 gives 1 mV, 8192 counts.
    auto counts = [](const std::vector<int16_t>& raw) {
        std::vector<int16_t> scaled;
        for (int16_t sample : raw) {
            scaled.push_back(static_cast<int16_t>(std::lround(sample * 8.192)));
        }
        return scaled;
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plx.Blocks[i].Samples, counts(streams[i].Samples)) << "stream " << i;
    }
    EXPECT_EQ(plx.Blocks[4].Samples, (std::vector<int16_t>{8192, -16384}));
    EXPECT_TRUE(hostile::ProgressKeepsItsRule(progress.Shown));
    EXPECT_EQ(progress.Shown.back(), 100);

    const hostile::ProgramRun cli =
        hostile::Run(VORLEND_CLI_PATH, {"--overwrite", std::string(block.utf8_str())});
    EXPECT_EQ(cli.ExitStatus, 0) << cli.Err;
    EXPECT_EQ(testkit::PlxFile::Load(settings.PlxPath).Blocks[1].Samples,
              counts(streams[1].Samples));
}

// A spike block may announce up to 32767 waveforms of 32767 words: 2 GiB of samples that the
// transfer passes over. Three of them put the fourth spike past 6 GiB.
TEST(LargeFiles, ASpikePastFourGibibytesOfPlxFileGetsItsUnit) {
    testkit::TempFolder root;
    testkit::TankBuilder tank;
    tank.AddMark(10.0, 1);
    for (int i = 0; i < 4; ++i) {
        tank.AddSnip("eNeu", 1, 0, 10.1 + i, {0.001f});
        tank.AddStrobe("Strb", 10.2 + i, 4);
    }
    const wxString block = tank.WriteBlock(root / "Rat1", "Block-3");
    const wxString plxPath = root / "Rat1/Block-3.plx";

    testkit::PlxFile plx;
    plx.Header.Magic = kPlxMagic;
    plx.Header.FormatVersion = kPlxFormatVersion;
    plx.Header.TimestampRate = 1000000;
    plx.Save(plxPath);
    const auto ticksOfSpike = [](int16_t unit) { return 100000 + (unit - 5) * 1000000; };
    const uint64_t wave = uint64_t{32767} * 32767 * 2;
    uint64_t at = sizeof(PL_FileHeader);
    for (int16_t unit = 5; unit <= 7; ++unit) {
        PL_DataBlockHeader huge = testkit::MakeSpikeBlock(1, unit).Header;
        huge.WaveformCount = 32767;
        huge.NumberOfWordsInWaveform = 32767;
        testkit::SetTicks(huge, ticksOfSpike(unit));
        WriteAt(plxPath, at, &huge, sizeof huge);
        at += sizeof huge + wave;
    }
    ASSERT_GT(at, kFourGiB);
    PL_DataBlockHeader last = testkit::MakeSpikeBlock(1, 8).Header;
    testkit::SetTicks(last, ticksOfSpike(8));
    WriteAt(plxPath, at, &last, sizeof last);
    PL_DataBlockHeader event{};
    event.BlockType = PlxEventBlock;
    event.Channel = 257;
    WriteAt(plxPath, at + sizeof last, &event, sizeof event);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    testkit::TankBuilder expected = tank;
    for (int spike = 0; spike < 4; ++spike) {
        expected.Records()[1 + 2 * spike].SortCode = static_cast<uint16_t>(5 + spike);
    }
    hostile::RecordedProgress progress;
    const TransferResult result = TransferSortCodes(plxPath, progress);
    EXPECT_EQ(hostile::DescribeTransfer(result), "completed");
    EXPECT_EQ(result.SpikeCount, 4u);
    EXPECT_EQ(progress.ByteTotal, at + 32 + tank.IndexBytes().size());
    const wxString index = block + "/Rat1_Block-3.tsq";
    EXPECT_EQ(hostile::BytesOf(index), expected.IndexBytes());
    EXPECT_TRUE(hostile::ProgressKeepsItsRule(progress.Shown));
    EXPECT_EQ(progress.Shown.back(), 100);

    // brindle-cli the same, on a block whose index has its units back at 0.
    testkit::WriteFileBytes(index, tank.IndexBytes());
    const hostile::ProgramRun cli =
        hostile::Run(BRINDLE_CLI_PATH, {std::string(plxPath.utf8_str())});
    EXPECT_EQ(cli.ExitStatus, 0) << cli.Err;
    EXPECT_EQ(hostile::BytesOf(index), expected.IndexBytes());
}

} // namespace
