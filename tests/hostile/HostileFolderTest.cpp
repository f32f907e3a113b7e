// Block folders and files that are not what they should be, handed to the command-line tools:
// a file or a dangling link where the folder should be, folders and files the user may not read
// or write, and a tank on a read-only file system. Each row states the exit status and the
// message; nothing is written where the tool refuses.
//
// The tests run as root, whom permissions do not stop: the rows about permissions run the tool
// as the user "nobody", and are skipped with the reason when that cannot be done here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <wx/filename.h>
#include <wx/log.h>

#include "FileSystemTesting.h"
#include "HostileSupport.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/DiskFile.h"

namespace {

// A tank Rat1 with one block and its PLX file, under a folder every user may pass.
struct Tank {
    testkit::TempFolder Root;
    wxString Folder;
    wxString Block;
    wxString Index;
    wxString Data;
    wxString Plx;

    Tank() {
        hostile::OpenForOthers(Root.Path());
        testkit::TankBuilder tank;
        tank.AddMark(10.0, 1);
        tank.AddSnip("eNeu", 1, 0, 10.1, {0.001f, -0.001f});
        tank.AddMark(11.0, 2);
        Folder = Root / "Rat1";
        Block = tank.WriteBlock(Folder, "Block-3");
        Index = Block + "/Rat1_Block-3.tsq";
        Data = Block + "/Rat1_Block-3.tev";
        Plx = Folder + "/Block-3.plx";
        const hostile::ProgramRun converted = hostile::Run(VORLEND_CLI_PATH, {Utf8(Block)});
        if (converted.ExitStatus != 0) {
            throw std::runtime_error("the tank's PLX file was not written: " + converted.Err);
        }
    }

    static std::string Utf8(const wxString& path) { return std::string(path.utf8_str()); }
};

void Chmod(const wxString& path, int mode) {
    ASSERT_TRUE(wxFileName(path).SetPermissions(mode)) << path;
}

void ReplaceByFile(const wxString& folder) {
    ASSERT_TRUE(wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE));
    testkit::WriteFileBytes(folder, {'x'});
}

void ReplaceByDanglingLink(const wxString& folder) {
    ASSERT_TRUE(wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE));
    ASSERT_TRUE(testkit::MakeSymbolicLink("/nonexistent/Block-3", folder));
}

struct FolderCase {
    const char* Name;
    std::function<void(Tank&)> Spoil;
    bool AsNobody;     // the row is about permissions
    bool ReadOnlyTank; // the tank lies on a file system mounted read-only
    bool Brindle;      // brindle-cli on the PLX file, else vorlend-cli on the block
    int ExitStatus;
    std::string Message; // a line of stderr, with <block>, <index>, <data>, <plx>, <tank>
};

void PrintTo(const FolderCase& row, std::ostream* out) {
    *out << row.Name;
}

const FolderCase kCases[] = {
    {"ConvertBlockFolderIsAFile", [](Tank& t) { ReplaceByFile(t.Block); }, false, false, false, 2,
     "vorlend-cli: <block>: it is not a folder."},
    {"ConvertDanglingLink", [](Tank& t) { ReplaceByDanglingLink(t.Block); }, false, false, false, 2,
     "vorlend-cli: <block>: it is not a folder."},
    {"ConvertUnreadableBlockFolder", [](Tank& t) { Chmod(t.Block, 0); }, true, false, false, 2,
     "vorlend-cli: <block>: the folder cannot be read (Permission denied)."},
    {"ConvertUnreadableIndex", [](Tank& t) { Chmod(t.Index, 0); }, true, false, false, 2,
     "vorlend-cli: <block>: the index file <index file> cannot be read (Permission denied)."},
    {"ConvertUnreadableDataFile", [](Tank& t) { Chmod(t.Data, 0); }, true, false, false, 1,
     "vorlend-cli: <block>: not converted: cannot open the data file <data> (Permission denied)."},
    {"ConvertIntoAReadOnlyTankFolder", [](Tank& t) { Chmod(t.Folder, 0555); }, true, false, false,
     1,
     "vorlend-cli: <block>: not converted: cannot create a file beside <plx>: Permission denied."},
    {"ConvertOnAReadOnlyFileSystem", [](Tank&) {}, false, true, false, 1,
     "vorlend-cli: <block>: not converted: cannot create a file beside <plx>: Read-only file "
     "system."},
    {"TransferBlockFolderIsAFile", [](Tank& t) { ReplaceByFile(t.Block); }, false, false, true, 2,
     "brindle-cli: Could not open TTank. Please chech if <block> is a valid TTank folder."},
    {"TransferDanglingLink", [](Tank& t) { ReplaceByDanglingLink(t.Block); }, false, false, true, 2,
     "brindle-cli: Could not open TTank. Please chech if <block> is a valid TTank folder."},
    {"TransferUnreadableBlockFolder", [](Tank& t) { Chmod(t.Block, 0); }, true, false, true, 2,
     "brindle-cli: Could not open TTank. Please chech if <block> is a valid TTank folder."},
    {"TransferUnreadablePlx", [](Tank& t) { Chmod(t.Plx, 0); }, true, false, true, 1,
     "brindle-cli: Could not open <plx>: Permission denied"},
    {"TransferUnreadableIndex", [](Tank& t) { Chmod(t.Index, 0); }, true, false, true, 1,
     "brindle-cli: Could not open <index>: Permission denied"},
    {"TransferIntoAReadOnlyBlockFolder", [](Tank& t) { Chmod(t.Block, 0555); }, true, false, true,
     1, "brindle-cli: Could not make a new index beside <index>: Permission denied"},
    {"TransferOnAReadOnlyFileSystem", [](Tank&) {}, false, true, true, 1,
     "brindle-cli: Could not make a new index beside <index>: Read-only file system"},
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::string Filled(std::string text, const Tank& tank) {
    const std::pair<const char*, wxString> names[] = {{"<block>", tank.Block},
                                                      {"<index>", tank.Index},
                                                      {"<index file>", DisplayNameOf(tank.Index)},
                                                      {"<data>", tank.Data},
                                                      {"<plx>", tank.Plx},
                                                      {"<tank>", tank.Folder}};
    for (const auto& [name, path] : names) {
        for (size_t at; (at = text.find(name)) != std::string::npos;) {
            text.replace(at, std::string(name).size(), Tank::Utf8(path));
        }
    }
    return text;
}

class HostileFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(HostileFolders, TheToolRefusesWithItsMessageAndWritesNothing) {
    const FolderCase& row = GetParam();
    const std::string program = row.Brindle ? BRINDLE_CLI_PATH : VORLEND_CLI_PATH;
    if (row.AsNobody) {
        if (const auto reason = hostile::UnprivilegedCannotRun(program)) {
            GTEST_SKIP() << *reason;
        }
    }
    Tank tank;
    std::optional<hostile::SmallFileSystem> readOnly;
    if (row.ReadOnlyTank) {
        // The tank moves onto a file system of its own, which is then made read-only.
        const wxString mountPoint = tank.Root / "ro";
        ASSERT_TRUE(wxFileName::Mkdir(mountPoint));
        readOnly.emplace(mountPoint, "1m");
        if (!readOnly->Mounted()) {
            GTEST_SKIP() << "cannot mount a file system here (needs root)";
        }
        testkit::TankBuilder block;
        block.AddMark(10.0, 1);
        block.AddSnip("eNeu", 1, 0, 10.1, {0.001f, -0.001f});
        tank.Folder = mountPoint + "/Rat1";
        tank.Block = block.WriteBlock(tank.Folder, "Block-3");
        tank.Index = tank.Block + "/Rat1_Block-3.tsq";
        tank.Data = tank.Block + "/Rat1_Block-3.tev";
        tank.Plx = tank.Folder + "/Block-3.plx";
        testkit::WriteFileBytes(tank.Plx, testkit::ReadFileBytes(tank.Root / "Rat1/Block-3.plx"));
        ASSERT_TRUE(readOnly->MakeReadOnly());
    }
    row.Spoil(tank);
#ifdef _WIN32
    if (std::string(row.Name).find("DanglingLink") != std::string::npos &&
        !DiskEntryExists(tank.Block)) {
        GTEST_SKIP() << "this system reports a dangling link as missing (Wine follows it)";
    }
#endif
    const auto tankBefore = hostile::FolderListing(tank.Folder);
    const auto blockBefore = hostile::FolderListing(tank.Block);
    const auto plxBefore = hostile::BytesOf(tank.Plx);

    hostile::RunOptions options;
    options.AsUnprivilegedUser = row.AsNobody;
    const std::string target = Tank::Utf8(row.Brindle ? tank.Plx : tank.Block);
    const std::vector<std::string> arguments =
        row.Brindle ? std::vector<std::string>{target}
                    : std::vector<std::string>{"--overwrite", target};
    const hostile::ProgramRun run = hostile::Run(program, arguments, options);

    EXPECT_EQ(run.ExitStatus, row.ExitStatus) << run.Err;
    EXPECT_THAT(Lines(run.Err), ::testing::Contains(Filled(row.Message, tank))) << run.Err;
    if (!row.Brindle && row.ExitStatus == 2) {
        // A refusal is said once: no line of the toolkit's own beside it.
        EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    }
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(hostile::FolderListing(tank.Folder), tankBefore);
    EXPECT_EQ(hostile::FolderListing(tank.Block), blockBefore);
    EXPECT_EQ(hostile::BytesOf(tank.Plx), plxBefore);
    // So that the temporary folder can go; a read-only file system or a link refuses, and need not.
    wxLogNull quiet;
    wxFileName(tank.Folder).SetPermissions(0755);
    wxFileName(tank.Block).SetPermissions(0755);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFolders, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FolderCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
