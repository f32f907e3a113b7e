/*
 * Tests PlxBlockWalker, which reads a PLX file's headers with ReadHeaders and then steps from one
 * data block header to the next with Next, skipping each block's samples. Position gives the file
 * offset just after the header last returned. Files are written with testkit's PlxFile builder
 * into a TempFolder and opened either by File::Adopt or through a FileSystem subclass. The buffer
 * size is varied so that blocks straddle buffer edges. Files are also cut short inside headers,
 * and reads or seeks are made to fail midway, to check EndedInsideHeader, ReadFailed and Failure.
 */
#include <gtest/gtest.h>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "PlxFile.h"
#include "TankBuilder.h"
#include "formats/plx/PlxBlockWalker.h"
#include "platform/FileSystem.h"

using testkit::PlxBlock;
using testkit::PlxFile;
using testkit::TempFolder;

namespace {
// The sample count is set apart from the header fields, so each case chooses how many samples the
// walker should be expected to skip; the 0x0101 value makes them nonzero.
PlxBlock Block(int16_t type, int16_t waveforms, int16_t words, size_t samples, int16_t unit = 0) {
    PlxBlock block;
    block.Header.BlockType = type;
    block.Header.Unit = unit;
    block.Header.WaveformCount = waveforms;
    block.Header.NumberOfWordsInWaveform = words;
    block.Samples.assign(samples, 0x0101);
    return block;
}

// The unit and position of each header Next returned, in order.
struct Walk {
    std::vector<int16_t> Units;
    std::vector<uint64_t> Positions;
};

// ReadHeaders' result is not checked here; the tests that care about it call it themselves.
Walk WalkAll(const wxString& path, size_t bufferBytes) {
    wxFile fileOpened(path);
    File file = File::Adopt(fileOpened, path);
    PlxBlockWalker walker(file, bufferBytes);
    Walk walk;
    walker.ReadHeaders();
    PL_DataBlockHeader header;
    while (walker.Next(header)) {
        walk.Units.push_back(header.Unit);
        walk.Positions.push_back(walker.Position());
    }
    return walk;
}
} // namespace

TEST(PlxBlockWalker, PassesOverEachBlocksSamplesByItsTypeWhateverTheBufferSize) {
    PlxFile plx = PlxFile::WithChannels(3, 1, 2);
    // Each block's unit numbers it; the samples are what the type says follows its header.
    plx.Blocks = {
        Block(PlxSpikeBlock, 1, 32, 32, 1),
        Block(PlxSpikeBlock, 2, 8, 16, 2),           // two waveforms
        Block(PlxSpikeBlock, 0, 32, 0, 3),           // no waveform: words do not count
        Block(PlxSpikeBlock, -1, 32, 0, 4),          // negative waveform count: none
        Block(PlxSpikeBlock, 1, -5, 0, 5),           // negative words: none
        Block(PlxEventBlock, 1, 40, 0, 6),           // an event carries nothing, whatever it says
        Block(PlxContinuousBlock, 0, 1024, 1024, 7), // one waveform even with a count of 0
        Block(PlxContinuousBlock, 3, 2000, 2000, 8), // longer than any buffer below
        Block(99, 1, 10, 0, 9),                      // unknown types carry nothing
        Block(PlxSpikeBlock, 1, 4, 4, 10),
    };
    TempFolder folder;
    plx.Save(folder / "a.plx");

    std::vector<uint64_t> expectedPositions;
    // The first data block header follows the file header and the channel headers, whose counts
    // match the 3 spike, 1 event and 2 continuous channels given to WithChannels.
    uint64_t at = sizeof(PL_FileHeader) + 3 * sizeof(PL_ChanHeader) + sizeof(PL_EventHeader) +
                  2 * sizeof(PL_SlowChannelHeader);
    // Each expected position is taken after the block's header and before its samples, which take
    // two bytes each: for example, block 2's two waveforms of 8 words are 16 samples, or 32 bytes.
    for (const auto& block : plx.Blocks) {
        at += sizeof(PL_DataBlockHeader);
        expectedPositions.push_back(at);
        at += block.Samples.size() * sizeof(int16_t);
    }
    // Block 8's 2000 samples are 4000 bytes, more than every buffer here but the last, so the
    // walker has to skip past its buffer's end.
    for (size_t buffer : {16u, 100u, 4096u, 1u << 20}) {
        const Walk walk = WalkAll(folder / "a.plx", buffer);
        EXPECT_EQ(walk.Units, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << buffer;
        EXPECT_EQ(walk.Positions, expectedPositions) << buffer;
    }
}

// The 15 bytes after the one block are too few for another data block header.
TEST(PlxBlockWalker, AHeaderCutShortIsNoBlock) {
    PlxFile plx;
    plx.Blocks = {Block(PlxSpikeBlock, 1, 4, 4, 1)};
    auto bytes = plx.Bytes();
    bytes.insert(bytes.end(), 15, 0x01);
    TempFolder folder;
    testkit::WriteFileBytes(folder / "a.plx", bytes);

    wxFile fileOpened(folder / "a.plx");
    File file = File::Adopt(fileOpened, folder / "a.plx");
    PlxBlockWalker walker(file, 64);
    ASSERT_TRUE(walker.ReadHeaders());
    PL_DataBlockHeader header;
    EXPECT_TRUE(walker.Next(header));
    EXPECT_FALSE(walker.Next(header));
    // Running out inside a header is reported apart from a read failure, so a cut-off file is not
    // mistaken for a system error.
    EXPECT_TRUE(walker.EndedInsideHeader());
    EXPECT_FALSE(walker.ReadFailed());
}

// Lengths of 0, 100 and the file header plus 1000 bytes all end before the two channel headers are
// complete.
TEST(PlxBlockWalker, AFileEndingInsideItsHeadersHasNoBlocks) {
    PlxFile plx = PlxFile::WithChannels(2, 0, 0);
    plx.Blocks = {Block(PlxSpikeBlock, 0, 0, 0, 1)};
    TempFolder folder;
    for (size_t length : {size_t{0}, size_t{100}, sizeof(PL_FileHeader) + 1000}) {
        auto bytes = plx.Bytes();
        bytes.resize(length);
        testkit::WriteFileBytes(folder / "a.plx", bytes);
        wxFile fileOpened(folder / "a.plx");
        File file = File::Adopt(fileOpened, folder / "a.plx");
        PlxBlockWalker walker(file);
        EXPECT_FALSE(walker.ReadHeaders()) << length;
        PL_DataBlockHeader header;
        EXPECT_FALSE(walker.Next(header)) << length;
        // A file that ends inside its file or channel headers is not counted as one that ended
        // inside a block header.
        EXPECT_FALSE(walker.EndedInsideHeader()) << length;
    }
}

// Negative counts are taken as no channel headers, so the block is found right after the file
// header.
TEST(PlxBlockWalker, NegativeChannelCountsAnnounceNoHeaders) {
    PlxFile plx;
    plx.Header.SpikeChannelCount = -3;
    plx.Header.EventChannelCount = -1;
    plx.Header.ContinuousChannelCount = -1000;
    plx.Blocks = {Block(PlxSpikeBlock, 0, 0, 0, 5)};
    TempFolder folder;
    plx.Save(folder / "a.plx");
    const Walk walk = WalkAll(folder / "a.plx", 1024);
    EXPECT_EQ(walk.Units, std::vector<int16_t>{5});
}

namespace {
// The system's files, refusing reads or seeks once asked to.
class RefusingFiles : public FileSystem {
public:
    explicit RefusingFiles(Step refused) : m_refused(refused) {}
    // Refusing is switched on only after the walk is under way, so opening the file and
    // ReadHeaders still succeed.
    bool Refusing = false;
    // Fails with EIO only while Refusing is set and Read is the refused step; otherwise the call
    // passes to the base FileSystem.
    ResultOr<size_t> Read(File& file, void* data, size_t count) override {
        if (Refusing && m_refused == Step::Read) {
            return SystemFailure(Step::Read, file.Path(), EIO);
        }
        return FileSystem::Read(file, data, count);
    }
    Result Seek(File& file, uint64_t offset) override {
        if (Refusing && m_refused == Step::Seek) {
            return SystemFailure(Step::Seek, file.Path(), EIO);
        }
        return FileSystem::Seek(file, offset);
    }

private:
    Step m_refused;
};
} // namespace

TEST(PlxBlockWalker, AFailedReadOrSeekEndsTheWalkAndNamesTheStep) {
    PlxFile plx;
    plx.Blocks = {Block(PlxSpikeBlock, 1, 8, 8, 1), Block(PlxSpikeBlock, 1, 8, 8, 2)};
    TempFolder folder;
    const wxString path = folder / "a.plx";
    plx.Save(path);
    for (Step refused : {Step::Read, Step::Seek}) {
        RefusingFiles files(refused);
        File file;
        ASSERT_TRUE(files.OpenForReading(file, path).Ok());
        // Silences wx logging of the failures the refused steps cause.
        wxLogNull quiet;
        // A buffer of one block header: every block after the first needs a new seek and read.
        PlxBlockWalker walker(file, sizeof(PL_DataBlockHeader));
        ASSERT_TRUE(walker.ReadHeaders());
        PL_DataBlockHeader header;
        ASSERT_TRUE(walker.Next(header));
        // The first block came from the buffer; with the buffer spent, the second Next must seek
        // or read, which now fails.
        files.Refusing = true;
        EXPECT_FALSE(walker.Next(header));
        EXPECT_TRUE(walker.ReadFailed()) << NameOf(refused);
        // The failure keeps the step, the system error number and the file's path.
        EXPECT_EQ(walker.Failure().FailedStep(), refused);
        EXPECT_EQ(walker.Failure().SystemError(), EIO);
        EXPECT_EQ(walker.Failure().Path(), path);
    }
}
