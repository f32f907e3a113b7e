// Tank, block and file names with spaces, non-ASCII characters and bytes that are not UTF-8
// (a tank copied from an old Windows share keeps its Latin-1 names), through the command-line
// tools under a UTF-8 and under the C locale. The files are made from raw bytes, the way they lie
// on disk, so that no conversion of the test's own stands between the name and the tools.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileSystemTesting.h"
#include "HostileSupport.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileNameEncoding.h"
#include "platform/FileSystem.h"

namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* Name;
    std::string Bytes; // the tank's and the block's name on disk
};

void PrintTo(const NameCase& row, std::ostream* out) {
    *out << row.Name;
}

const NameCase kNames[] = {
    {"Spaces", "Rat 1 day 2"},
    {"NonAscii", "Ratt\xc3\xa9_\xc5\x81\xc3\xb3\xc4\x91\xc5\xba"}, // Ratté_Łóđź in UTF-8
    {"Latin1", "Ratt\xe9"},                                        // Ratté in ISO-8859-1
    {"InvalidUtf8", "Bl\xff\xfe\xc3(ck"},
};

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

[[maybe_unused]] bool ExistsOnDisk(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// <root>/<name>/<name>/<name>_<name>.tsq and .tev: a tank and a block of that name, with the
// index and data file named as the recording system names them.
struct NamedBlock {
    std::string Tank;
    std::string Block;
    std::string Index;
    std::vector<unsigned char> IndexBytes;

    NamedBlock(const std::string& root, const std::string& name) : m_root(root + "/" + name) {
        testkit::TankBuilder tank;
        tank.AddMark(10.0, 1);
        tank.AddSnip("eNeu", 1, 0, 10.1, {0.001f, -0.001f});
        tank.AddStream("LFP1", 2, 10.2, 2, {10, -10});
        tank.AddSnip("eNeu", 2, 0, 10.3, {0.002f, -0.002f});
        tank.AddMark(11.0, 2);
        Tank = root + "/" + name;
        Block = Tank + "/" + name;
        fs::create_directories(Block);
        Index = Block + "/" + name + "_" + name + ".tsq";
        IndexBytes = tank.IndexBytes();
        WriteBytes(Index, IndexBytes);
        WriteBytes(Block + "/" + name + "_" + name + ".tev", tank.DataBytes());
    }
    // The test's temporary folder may not manage names it cannot turn into text.
    ~NamedBlock() {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

private:
    std::string m_root;
};

class FileNames : public ::testing::TestWithParam<std::tuple<NameCase, const char*>> {};

TEST_P(FileNames, BothToolsOpenTheFilesAndNameThemAsTheyLieOnDisk) {
    SKIP_ON_WINDOWS("file names are UTF-16 text there, not bytes; windows.sh converts a tank with "
                    "a non-ASCII name");
#ifndef _WIN32
    const auto& [row, locale] = GetParam();
    testkit::TempFolder root;
    const NamedBlock named(hostile::BytesOfPath(root.Path()), row.Bytes);
    hostile::RunOptions options;
    options.Environment = {{"LC_ALL", locale}};

    const hostile::ProgramRun converted = hostile::Run(VORLEND_CLI_PATH, {named.Block}, options);
    EXPECT_EQ(converted.ExitStatus, 0) << converted.Err;
    const std::string plx = named.Block + ".plx";
    EXPECT_EQ(converted.Out, plx + "\n"); // where the PLX file went, as a script can open it
    ASSERT_TRUE(ExistsOnDisk(plx));

    const hostile::ProgramRun all =
        hostile::Run(VORLEND_CLI_PATH, {"--all-blocks", "--overwrite", named.Block}, options);
    EXPECT_EQ(all.ExitStatus, 0) << all.Err;
    EXPECT_EQ(all.Out, plx + "\n");

    const hostile::ProgramRun transferred = hostile::Run(BRINDLE_CLI_PATH, {plx}, options);
    EXPECT_EQ(transferred.ExitStatus, 0) << transferred.Err;
    EXPECT_TRUE(ExistsOnDisk(named.Index + ".orig"));
#endif
}

// The engines in the programs' own process, with file names as the programs read them: the
// folder listing gives names that open, and the PLX file and the new index get their names.
// The programs' file name encoding while the object lives, the toolkit's default after it.
class DesktopFileNames {
public:
    DesktopFileNames() : m_toolkitDefault(wxConvFileName) { UseDesktopFileNameEncoding(); }
    ~DesktopFileNames() { wxConvFileName = m_toolkitDefault; }
    DesktopFileNames(const DesktopFileNames&) = delete;
    DesktopFileNames& operator=(const DesktopFileNames&) = delete;

private:
    wxMBConv* m_toolkitDefault;
};

class FileNamesInProcess : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNamesInProcess, TheEnginesFindOpenAndWriteTheFilesAFolderLists) {
    SKIP_ON_WINDOWS("file names are UTF-16 text there, not bytes; windows.sh converts a tank with "
                    "a non-ASCII name");
#ifndef _WIN32
    const NameCase& row = GetParam();
    const DesktopFileNames fileNames;
    testkit::TempFolder root;
    const NamedBlock named(hostile::BytesOfPath(root.Path()), row.Bytes);

    const std::vector<wxString> blocks =
        TankFolders(SystemFileSystem(), hostile::PathFromBytes(named.Tank)).Value();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(hostile::BytesOfPath(blocks[0]), named.Block);
    const ConversionSettings settings = hostile::DialogSettingsFor(blocks[0]);
    EXPECT_EQ(hostile::BytesOfPath(settings.TsqPath), named.Index);
    hostile::RecordedProgress progress;
    testkit::CheckCapture checks;
    EXPECT_EQ(hostile::DescribeConversion(ConvertBlock(settings, progress), settings, checks),
              "converted: 2 × spike/2, lfp/2; checks: none");
    EXPECT_TRUE(ExistsOnDisk(named.Block + ".plx"));

    const TransferResult transferred = TransferSortCodes(settings.PlxPath, progress);
    EXPECT_EQ(hostile::DescribeTransfer(transferred), "completed");
    EXPECT_EQ(hostile::BytesOf(hostile::PathFromBytes(named.Index + ".orig")), named.IndexBytes);
#endif
}

INSTANTIATE_TEST_SUITE_P(Table, FileNamesInProcess, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& row) {
                             return std::string(row.param.Name);
                         });

INSTANTIATE_TEST_SUITE_P(Table, FileNames,
                         ::testing::Combine(::testing::ValuesIn(kNames),
                                            ::testing::Values("C.UTF-8", "C")),
                         [](const ::testing::TestParamInfo<FileNames::ParamType>& row) {
                             const std::string locale = std::get<1>(row.param);
                             return std::string(std::get<0>(row.param).Name) +
                                    (locale == "C" ? "InTheCLocale" : "InAUtf8Locale");
                         });

} // namespace
