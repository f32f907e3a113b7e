// Files that are not regular files where a block's index, data file or PLX file should be: a
// named pipe (whose open waits for a writer) and a link to /dev/zero (which never ends). Each
// engine and tool must refuse them at once; each runs in a child process that is stopped after
// a few seconds, so a hang fails the row instead of the whole test run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <wx/filename.h>
#include <wx/log.h>

#include "FileSystemTesting.h"
#include "HostileSupport.h"
#include "engine/conversion/BlockScan.h"
#include "formats/tdt/BlockFolder.h"

namespace {

constexpr unsigned kPatience = 10; // seconds; each of these is done in milliseconds

struct Block {
    testkit::TempFolder Root;
    wxString Folder;
    wxString Index;
    wxString Data;
    wxString Plx;

    Block() {
        testkit::TankBuilder tank;
        tank.AddMark(10.0, 1);
        tank.AddSnip("eNeu", 1, 0, 10.1, {0.001f});
        tank.AddMark(11.0, 2);
        Folder = tank.WriteBlock(Root / "Rat1", "Block-3");
        Index = Folder + "/Rat1_Block-3.tsq";
        Data = Folder + "/Rat1_Block-3.tev";
        Plx = Root / "Rat1/Block-3.plx";
        testkit::WriteFileBytes(Plx, {});
    }
};

void MakePipe(const wxString& path) {
    ASSERT_TRUE(wxRemoveFile(path));
#ifndef _WIN32
    ASSERT_EQ(mkfifo(path.fn_str(), 0644), 0);
#endif
}

void MakeEndless(const wxString& path) {
    ASSERT_TRUE(wxRemoveFile(path));
#ifndef _WIN32
    ASSERT_EQ(symlink("/dev/zero", path.fn_str()), 0);
#endif
}

struct SpecialCase {
    const char* Name;
    std::function<void(Block&)> Spoil;
    std::string Scan;       // the options dialog's index scan: "opened" or "refused"
    std::string Conversion; // the conversion's failure, or "converted"
    std::string Transfer;   // DescribeTransfer
    std::string VorlendCli; // a line of vorlend-cli's stderr
    std::string BrindleCli; // a line of brindle-cli's stderr
};

void PrintTo(const SpecialCase& row, std::ostream* out) {
    *out << row.Name;
}

const SpecialCase kCases[] = {
    {"IndexIsANamedPipe", [](Block& b) { MakePipe(b.Index); }, "refused",
     "cannot open the index file <index>", "C: Could not open <index>: not a file on a disk",
     "vorlend-cli: <block>: the index file <index file> cannot be read (not a file on a disk).",
     "brindle-cli: Could not open <index>: not a file on a disk"},
    {"IndexIsALinkToDevZero", [](Block& b) { MakeEndless(b.Index); }, "refused",
     "cannot open the index file <index>", "C: Could not open <index>: not a file on a disk",
     "vorlend-cli: <block>: the index file <index file> cannot be read (not a file on a disk).",
     "brindle-cli: Could not open <index>: not a file on a disk"},
    {"DataFileIsANamedPipe", [](Block& b) { MakePipe(b.Data); }, "opened",
     "cannot open the data file <data>", "no PLX file",
     "vorlend-cli: <block>: not converted: cannot open the data file <data>.",
     "brindle-cli: <plx> is no PLX file: it ends inside its headers. Nothing was changed."},
    {"DataFileIsALinkToDevZero", [](Block& b) { MakeEndless(b.Data); }, "opened",
     "cannot open the data file <data>", "no PLX file",
     "vorlend-cli: <block>: not converted: cannot open the data file <data>.",
     "brindle-cli: <plx> is no PLX file: it ends inside its headers. Nothing was changed."},
    {"PlxIsANamedPipe", [](Block& b) { MakePipe(b.Plx); }, "opened", "converted",
     "B: Could not open <plx>: not a file on a disk", "",
     "brindle-cli: Could not open <plx>: not a file on a disk"},
    {"PlxIsALinkToDevZero", [](Block& b) { MakeEndless(b.Plx); }, "opened", "converted",
     "B: Could not open <plx>: not a file on a disk", "",
     "brindle-cli: Could not open <plx>: not a file on a disk"},
};

[[maybe_unused]] std::string Filled(std::string text, const Block& block) {
    const std::pair<const char*, wxString> names[] = {{"<block>", block.Folder},
                                                      {"<index>", block.Index},
                                                      {"<data>", block.Data},
                                                      {"<index file>", DisplayNameOf(block.Index)},
                                                      {"<plx>", block.Plx}};
    for (const auto& [name, path] : names) {
        for (size_t at; (at = text.find(name)) != std::string::npos;) {
            text.replace(at, std::string(name).size(), std::string(path.utf8_str()));
        }
    }
    return text;
}

[[maybe_unused]] std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFiles, AreRefusedAtOnce) {
    SKIP_ON_WINDOWS("named pipes and devices cannot take a file's name in a folder there");
#ifndef _WIN32
    const SpecialCase& row = GetParam();
    Block block;
    row.Spoil(block);
    const wxLogNull quiet;

    // The conversion is given the special file by name, as the desktop program's batch does;
    // the PLX file is written elsewhere so that a special one in its place is not replaced.
    const auto converted = hostile::WithinSeconds(kPatience, [&] {
        ConversionSettings settings;
        settings.TsqPath = block.Index;
        settings.TevPath = block.Data;
        settings.PlxPath = block.Root / "elsewhere.plx";
        settings.ConvertAllBlocks = true;
        settings.SpikeStore.Code = testkit::StoreCode("eNeu");
        hostile::RecordedProgress progress;
        const ConversionResult result = ConvertBlock(settings, progress);
        return result.Completed ? std::string("converted") : std::string(result.Failure.utf8_str());
    });
    ASSERT_TRUE(converted) << "the conversion hung";
    EXPECT_EQ(*converted, Filled(row.Conversion, block));

    const auto scanned = hostile::WithinSeconds(kPatience, [&] {
        return std::string(ScanBlockIndex(block.Index).Opened ? "opened" : "refused");
    });
    ASSERT_TRUE(scanned) << "the index scan hung";
    EXPECT_EQ(*scanned, row.Scan);

    const auto transferred = hostile::WithinSeconds(kPatience, [&] {
        hostile::RecordedProgress progress;
        return hostile::DescribeTransfer(TransferSortCodes(block.Plx, progress));
    });
    ASSERT_TRUE(transferred) << "the transfer hung";
    EXPECT_EQ(*transferred, Filled(row.Transfer, block));
    EXPECT_FALSE(wxFileName::Exists(block.Index + ".fixed", wxFILE_EXISTS_ANY));

    hostile::RunOptions options;
    options.TimeoutSeconds = kPatience;
    if (!row.VorlendCli.empty()) {
        const hostile::ProgramRun run = hostile::Run(
            VORLEND_CLI_PATH, {"--overwrite", std::string(block.Folder.utf8_str())}, options);
        EXPECT_NE(run.ExitStatus, -1) << "vorlend-cli hung";
        EXPECT_NE(run.ExitStatus, 0);
        EXPECT_THAT(Lines(run.Err), testing::Contains(Filled(row.VorlendCli, block))) << run.Err;
    }
    const hostile::ProgramRun run =
        hostile::Run(BRINDLE_CLI_PATH, {std::string(block.Plx.utf8_str())}, options);
    EXPECT_NE(run.ExitStatus, -1) << "brindle-cli hung";
    // A PLX file or index that is no file on a disk is not what the command needs; a data file
    // that is none leaves the PLX file without its spikes' block.
    EXPECT_EQ(run.ExitStatus, row.Transfer == "E" ? 1 : 2);
    EXPECT_THAT(Lines(run.Err), testing::Contains(Filled(row.BrindleCli, block))) << run.Err;
#endif
}

INSTANTIATE_TEST_SUITE_P(Table, SpecialFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SpecialCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
