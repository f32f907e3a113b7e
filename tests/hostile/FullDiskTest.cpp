// A disk that fills up: the conversion and the transfer on a small file system of their own,
// filled so that every amount of room from none to enough is tried. Whatever the room, the
// conversion either puts the whole PLX file in place or reports the failure and leaves an older
// PLX file as it was and no partial file anywhere; the transfer either puts the whole new index
// in place with the old one as its backup or leaves the block exactly as it was.
//
// Mounting needs root; without it the tests are skipped with the reason.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/log.h>

#include "HostileSupport.h"
#include "PlxFile.h"

namespace {

constexpr size_t kPage = 4096;

// About 80 KB of PLX file: a thousand spikes with waveforms.
testkit::TankBuilder SpikyBlock() {
    testkit::TankBuilder tank;
    tank.AddMark(100.0, 1);
    const std::vector<float> wave(30, 0.0005f);
    for (int i = 0; i < 1000; ++i) {
        tank.AddSnip("eNeu", static_cast<uint16_t>(1 + i % 4), 0, 100.0 + i * 0.001, wave);
    }
    tank.AddMark(102.0, 2);
    return tank;
}

// A file system of its own under a fresh folder, skipped when it cannot be mounted.
#define MOUNT_SMALL_FILE_SYSTEM(name, folder, size)                                                \
    ASSERT_TRUE(wxFileName::Mkdir(folder));                                                        \
    hostile::SmallFileSystem name(folder, size);                                                   \
    if (!name.Mounted()) {                                                                         \
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";                      \
    }

std::vector<unsigned char> ReferencePlx(const testkit::TankBuilder& tank) {
    testkit::TempFolder elsewhere;
    const wxString block = tank.WriteBlock(elsewhere / "Rat1", "Block-3");
    const ConversionSettings settings = hostile::DialogSettingsFor(block);
    hostile::RecordedProgress progress;
    if (!ConvertBlock(settings, progress).Completed) {
        throw std::runtime_error("the block does not convert on an ordinary disk");
    }
    return testkit::ReadFileBytes(settings.PlxPath);
}

// The failure says what is left at the PLX file's path: the older file as it was, or none.
TEST(FullDisk, TheConversionPutsAWholePlxInPlaceOrLeavesTheOlderOneAsItWas) {
    const testkit::TankBuilder tank = SpikyBlock();
    const std::vector<unsigned char> whole = ReferencePlx(tank);
    const std::vector<unsigned char> older(3 * kPage, 0x6F);
    testkit::TempFolder root;
    for (const bool olderThere : {true, false}) {
        int failures = 0;
        int completions = 0;
        for (size_t spare = 0; spare <= whole.size() + 2 * kPage; spare += kPage) {
            SCOPED_TRACE(testing::Message() << spare << " bytes to spare, older PLX file "
                                            << (olderThere ? "there" : "none"));
            const wxString mountPoint =
                root / wxString::Format("small%zu%s", spare, olderThere ? "older" : "");
            MOUNT_SMALL_FILE_SYSTEM(small, mountPoint, "512k");
            const wxString block = tank.WriteBlock(mountPoint + "/Rat1", "Block-3");
            const ConversionSettings settings = hostile::DialogSettingsFor(block);
            if (olderThere) {
                testkit::WriteFileBytes(settings.PlxPath, older);
            }
            small.FillLeaving(mountPoint + "/filler", spare);

            hostile::RecordedProgress progress;
            testkit::CheckCapture checks;
            const wxLogNull quiet; // the refused writes are reported by the result and the checks
            const ConversionResult result = ConvertBlock(settings, progress);

            if (result.Completed) {
                ++completions;
                EXPECT_EQ(hostile::BytesOf(settings.PlxPath), whole);
                EXPECT_EQ(checks.Conditions(), std::vector<std::string>{});
            } else {
                ++failures;
                // With the system's reason where the refused write gave one.
                const wxString left = "; " + (olderThere ? settings.PlxPath + " is as it was"
                                                         : wxString("no PLX file was written"));
                EXPECT_THAT(
                    result.Failure.ToStdString(),
                    testing::AnyOf(("writing the PLX file failed (No space left on device)" + left)
                                       .ToStdString(),
                                   ("writing the PLX file failed (disk full or I/O error)" + left)
                                       .ToStdString()));
                EXPECT_FALSE(checks.Checks().empty()); // the refused record is named
            }
            if (result.Completed || olderThere) {
                EXPECT_THAT(hostile::FolderListing(mountPoint + "/Rat1"),
                            testing::ElementsAre("Block-3", "Block-3.plx"));
            } else {
                EXPECT_THAT(hostile::FolderListing(mountPoint + "/Rat1"),
                            testing::ElementsAre("Block-3"));
            }
            if (!result.Completed && olderThere) {
                EXPECT_EQ(hostile::BytesOf(settings.PlxPath), older);
            }
            EXPECT_TRUE(hostile::ProgressKeepsItsRule(progress.Shown));
        }
        EXPECT_GT(failures, 5);
        EXPECT_GT(completions, 0);
    }
}

TEST(FullDisk, TheTransferPutsAWholeNewIndexInPlaceOrLeavesTheBlockAsItWas) {
    testkit::TankBuilder tank = SpikyBlock();
    testkit::TempFolder root;
    int failures = 0;
    int completions = 0;
    const size_t indexBytes = tank.IndexBytes().size();
    for (size_t spare = 0; spare <= indexBytes + 2 * kPage; spare += kPage) {
        SCOPED_TRACE(testing::Message() << spare << " bytes to spare");
        const wxString mountPoint = root / wxString::Format("small%zu", spare);
        MOUNT_SMALL_FILE_SYSTEM(small, mountPoint, "512k");
        const wxString block = tank.WriteBlock(mountPoint + "/Rat1", "Block-3");
        const ConversionSettings settings = hostile::DialogSettingsFor(block);
        hostile::RecordedProgress progress;
        ASSERT_TRUE(ConvertBlock(settings, progress).Completed);
        testkit::PlxFile sorted = testkit::PlxFile::Load(settings.PlxPath);
        std::vector<unsigned char> expected = tank.IndexBytes();
        auto* records = reinterpret_cast<TankIndexRecord*>(expected.data());
        size_t spike = 1; // the first record is a mark
        for (auto& plxBlock : sorted.Blocks) {
            plxBlock.Header.Unit = static_cast<int16_t>(spike % 3);
            records[spike].SortCode = static_cast<uint16_t>(spike % 3);
            ++spike;
        }
        sorted.Save(settings.PlxPath);
        const wxString index = block + "/Rat1_Block-3.tsq";
        small.FillLeaving(mountPoint + "/filler", spare);
        const auto blockBefore = hostile::FolderListing(block);

        const wxLogNull quiet;
        hostile::RecordedProgress transferring;
        const TransferResult result = TransferSortCodes(settings.PlxPath, transferring);

        if (result.Completed) {
            ++completions;
            EXPECT_EQ(hostile::BytesOf(index), expected);
            EXPECT_EQ(hostile::BytesOf(index + ".orig"), tank.IndexBytes());
            EXPECT_THAT(hostile::FolderListing(block),
                        testing::UnorderedElementsAre("Rat1_Block-3.tev", "Rat1_Block-3.tsq",
                                                      "Rat1_Block-3.tsq.orig"));
        } else {
            ++failures;
            EXPECT_EQ(hostile::DescribeTransfer(result),
                      "write failed: Could not write the new index beside " +
                          std::string(index.utf8_str()) + ": No space left on device");
            EXPECT_EQ(hostile::BytesOf(index), tank.IndexBytes());
            EXPECT_EQ(hostile::FolderListing(block), blockBefore);
        }
        EXPECT_TRUE(hostile::ProgressKeepsItsRule(transferring.Shown));
    }
    EXPECT_GT(failures, 3);
    EXPECT_GT(completions, 0);
}

// The command-line tools say so, and leave the files as they were.
TEST(FullDisk, BothToolsReportAFullDisk) {
    const testkit::TankBuilder tank = SpikyBlock();
    testkit::TempFolder root;
    const wxString mountPoint = root / "small";
    MOUNT_SMALL_FILE_SYSTEM(small, mountPoint, "512k");
    const wxString block = tank.WriteBlock(mountPoint + "/Rat1", "Block-3");
    const std::string plx = std::string(block.utf8_str()) + ".plx";
    const hostile::ProgramRun converted =
        hostile::Run(VORLEND_CLI_PATH, {std::string(block.utf8_str())});
    ASSERT_EQ(converted.ExitStatus, 0) << converted.Err;
    const std::vector<unsigned char> firstPlx = hostile::BytesOf(plx);
    small.FillLeaving(mountPoint + "/filler", 0);

    const hostile::ProgramRun again =
        hostile::Run(VORLEND_CLI_PATH, {"--overwrite", std::string(block.utf8_str())});
    EXPECT_EQ(again.ExitStatus, 1);
    EXPECT_THAT(again.Err, testing::HasSubstr("vorlend-cli: " + std::string(block.utf8_str()) +
                                              ": not converted: writing the PLX file failed (No "
                                              "space left on device); " +
                                              plx + " is as it was.\n"));
    EXPECT_EQ(hostile::BytesOf(plx), firstPlx);
    // A block converted for the first time leaves no PLX file.
    ASSERT_TRUE(wxRenameFile(plx, mountPoint + "/kept.plx")); // the disk stays full
    const hostile::ProgramRun first =
        hostile::Run(VORLEND_CLI_PATH, {std::string(block.utf8_str())});
    EXPECT_EQ(first.ExitStatus, 1);
    EXPECT_THAT(first.Err, testing::HasSubstr("vorlend-cli: " + std::string(block.utf8_str()) +
                                              ": not converted: writing the PLX file failed (No "
                                              "space left on device); no PLX file was written.\n"));
    EXPECT_FALSE(wxFileName::Exists(plx));
    ASSERT_TRUE(wxRenameFile(mountPoint + "/kept.plx", plx));

    const hostile::ProgramRun transferred = hostile::Run(BRINDLE_CLI_PATH, {plx});
    EXPECT_EQ(transferred.ExitStatus, 1);
    const std::string index = std::string(block.utf8_str()) + "/Rat1_Block-3.tsq";
    EXPECT_THAT(transferred.Err,
                testing::HasSubstr("brindle-cli: Could not write the new index beside " + index +
                                   ": No space left on device\n"));
    EXPECT_THAT(transferred.Err, testing::HasSubstr(": No space left on device\n"));
    EXPECT_EQ(hostile::BytesOf(index), tank.IndexBytes());
    EXPECT_THAT(hostile::FolderListing(mountPoint + "/Rat1"),
                testing::ElementsAre("Block-3", "Block-3.plx"));
}

} // namespace
