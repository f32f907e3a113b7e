// The PLX file appears complete under its name or not at all; an older one survives a failure.
#include <cerrno>
#include <csignal>
#include <filesystem>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <wx/filename.h>
#include <wx/log.h>

#include "FileSystemTesting.h"
#include "engine/conversion/PlxOutputFile.h"
#include "platform/FileSystem.h"
#include "platform/TemporaryFileGuard.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::TankBuilder;

namespace {
#ifndef _WIN32
// Makes every write beyond the given file size fail, as a full disk does, for this process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};
#endif

// Keeps the toolkit's log messages instead of printing them.
class LogCapture : public wxLog {
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> Messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override {
        Messages.push_back(message);
    }

private:
    wxLog* m_previous;
};

const std::vector<unsigned char> kOlderPlx = {'o', 'l', 'd', ' ', 'P', 'L', 'X'};

TankBuilder SpikeBlock(int spikes) {
    TankBuilder tank;
    tank.AddMark(1.0, 1);
    for (int i = 0; i < spikes; ++i) {
        tank.AddSnip("eNeu", 1 + i % 4, 0, 1.0 + i * 1e-3, std::vector<float>(30, 0.001f));
    }
    tank.AddStrobe("Strb", 2.0, 1.0);
    tank.AddMark(100.0, 2);
    return tank;
}
} // namespace

class OutputFile : public ConversionTest {
protected:
    OutputFile() {
        Settings.SpikeStore = SpikeStore();
        Settings.EventStores = {EventStore()};
    }
    bool PlxIsTheOlderOne() const { return testkit::ReadFileBytes(Settings.PlxPath) == kOlderPlx; }
};

TEST_F(OutputFile, AFailedWriteStopsTheBlockAndKeepsTheOlderFile) {
    ExpectFailedChecks();
    SKIP_ON_WINDOWS("a full disk is made with a file size limit, which Windows lacks");
#ifndef _WIN32
    const struct {
        const char* Name;
        int Spikes;
        rlim_t Limit;
        const char* Condition;
    } cases[] = {
        // 20000 spikes make 1.5 MB: the refusal comes in the middle of the data blocks.
        {"mid-way", 20000, 100000, nullptr},
        // Everything fits the write buffer: the refusal comes with the final flush and is
        // reported for the last record, here the strobe's block.
        {"final flush", 100, 10000, "sizeof(PL_DataBlockHeader)==cnt"},
        // Not even the file header reaches the disk; the strobe's block was written last.
        {"file header", 1, 4096, "sizeof(PL_DataBlockHeader)==cnt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Prepare(SpikeBlock(c.Spikes), c.Name);
        testkit::WriteFileBytes(Settings.PlxPath, kOlderPlx);
        Checks.Clear();
        wxLogNull quiet;
        ConversionResult result;
        {
            FileSizeLimit limit(c.Limit);
            result = ConvertPrepared();
        }
        EXPECT_FALSE(result.Completed);
        EXPECT_NE(result.Failure.Find("writing the PLX file failed"), wxNOT_FOUND);
        EXPECT_TRUE(PlxIsTheOlderOne());
        ASSERT_EQ(Checks.Checks().size(), 1u); // the block stops at the first refusal
        if (c.Condition) {
            EXPECT_EQ(Checks.Checks()[0].Condition, c.Condition);
        }
    }
    // Nothing but the blocks and their older PLX files is left in the tank folder.
    for (const auto& name : TankFiles()) {
        EXPECT_EQ(wxString(name).AfterLast('.'), "plx") << name;
    }
#endif
}

TEST_F(OutputFile, HeaderRecordsRefusedAtTheEndAreReportedByName) {
    ExpectFailedChecks();
    SKIP_ON_WINDOWS("a full disk is made with a file size limit, which Windows lacks");
#ifndef _WIN32
    TankBuilder tank;
    tank.AddSnip("Snp2", 1, 0, 1.0, {0.f}); // not chosen
    tank.AddSnip("eNeu", 9, 0, 1.0, {0.f}); // chosen, on a channel not ticked
    Settings.EventStores.clear();           // no data block: only the file header is written
    Prepare(tank);
    wxLogNull quiet;
    FileSizeLimit limit(1000);
    EXPECT_FALSE(ConvertPrepared().Completed);
    EXPECT_EQ(Checks.Conditions(), std::vector<std::string>{"sizeof(PL_FileHeader) == cnt"});
#endif
}

TEST_F(OutputFile, FilesThatDoNotOpenEndTheBlockBeforeAnythingIsRead) {
    Prepare(SpikeBlock(3));
    testkit::WriteFileBytes(Settings.PlxPath, kOlderPlx);
    const ConversionSettings good = Settings;
    Progress.ByteTotal = 77;
    Progress.LastPercent = 42;
    const struct {
        const char* Name;
        wxString ConversionSettings::*Field;
        wxString Value;
        const char* Failure;
    } cases[] = {
        {"no index", &ConversionSettings::TsqPath, Tank / "none.tsq", "cannot open the index file"},
        {"no data file", &ConversionSettings::TevPath, Tank / "none.tev",
         "cannot open the data file"},
        {"no output folder", &ConversionSettings::PlxPath, Tank / "none/B.plx",
         "cannot create a file beside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings = good;
        Settings.*c.Field = c.Value;
        LogCapture log;
        const ConversionResult result = ConvertPrepared();
        EXPECT_FALSE(result.Completed);
        EXPECT_NE(result.Failure.Find(c.Failure), wxNOT_FOUND) << result.Failure;
        // Said once, in the result, with the system's error (errno, or Windows' own code):
        // nothing goes to the toolkit's log.
        EXPECT_NE(result.Problem.SystemError(), 0) << result.Problem.Words();
        EXPECT_TRUE(log.Messages.empty());
        EXPECT_TRUE(testkit::ReadFileBytes(good.PlxPath) == kOlderPlx);
        EXPECT_EQ(Progress.ByteTotal, 77u);
        EXPECT_TRUE(Progress.Shown.empty());
    }
    EXPECT_FALSE(wxFileName::DirExists(Tank / "none"));
}

namespace {
// The system's files, with every read of one file refused.
class UnreadableFile : public FileSystem {
public:
    explicit UnreadableFile(const wxString& path) : m_path(path) {}
    ResultOr<size_t> Read(File& file, void* data, size_t count) override {
        if (file.Path() == m_path) {
            return SystemFailure(Step::Read, file.Path(), EIO);
        }
        return FileSystem::Read(file, data, count);
    }

private:
    wxString m_path;
};
} // namespace

TEST_F(OutputFile, AnIndexThatCannotBeReadGivesNoFile) {
    Prepare(SpikeBlock(3));
    testkit::WriteFileBytes(Settings.PlxPath, kOlderPlx);
    UnreadableFile files(Settings.TsqPath);
    wxLogNull quiet;
    const ConversionResult result = ConvertBlock(Settings, Progress, files);
    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(result.Failure, "reading the index file " + Settings.TsqPath + " failed");
    EXPECT_EQ(result.Problem.FailedStep(), Step::Read);
    EXPECT_EQ(result.Problem.Path(), Settings.TsqPath);
    EXPECT_EQ(result.Problem.SystemError(), EIO);
    EXPECT_TRUE(PlxIsTheOlderOne());
    EXPECT_EQ(TankFiles(), std::vector<std::string>{"Block-1.plx"}); // no temporary file left
}

TEST_F(OutputFile, AFolderGivenAsTheIndexIsRefusedAtItsOpen) {
    Prepare(SpikeBlock(3));
    testkit::WriteFileBytes(Settings.PlxPath, kOlderPlx);
    Settings.TsqPath = Settings.BlockPath;
    wxLogNull quiet;
    const ConversionResult result = ConvertPrepared();
    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(result.Failure, "cannot open the index file " + Settings.BlockPath);
    EXPECT_EQ(result.Problem.FailedStep(), Step::Open);
    EXPECT_EQ(result.Problem.SystemError(), EISDIR);
    EXPECT_TRUE(PlxIsTheOlderOne());
}

TEST_F(OutputFile, ReplacesAnOlderFileAndLeavesNothingElse) {
    Prepare(SpikeBlock(3));
    testkit::WriteFileBytes(Settings.PlxPath, kOlderPlx);
    ASSERT_TRUE(ConvertPrepared().Completed);
    EXPECT_EQ(Plx().Blocks.size(), 4u);
    EXPECT_EQ(TankFiles(), std::vector<std::string>{"Block-1.plx"});

#ifndef _WIN32
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(Settings.PlxPath.fn_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask); // an ordinary new file, not a private one
#endif
}

TEST_F(OutputFile, ALinkInThePlaceOfThePlxIsReplacedNotFollowed) {
    // A link to a folder is no folder in the way: the link itself is replaced too.
    for (const char* target : {"elsewhere.dat", "elsewhere"}) {
        SCOPED_TRACE(target);
        Prepare(SpikeBlock(3), target + wxString("-block"));
        const wxString elsewhere = Tank / target;
        if (wxString(target).EndsWith(".dat")) {
            testkit::WriteFileBytes(elsewhere, kOlderPlx);
        } else {
            ASSERT_TRUE(wxFileName::Mkdir(elsewhere));
        }
        if (!testkit::MakeSymbolicLink(elsewhere, Settings.PlxPath)) {
            GTEST_SKIP() << "symbolic links cannot be made here";
        }
        ASSERT_TRUE(ConvertPrepared().Completed);
        if (wxString(target).EndsWith(".dat")) {
            EXPECT_TRUE(testkit::ReadFileBytes(elsewhere) == kOlderPlx);
        } else {
            EXPECT_TRUE(wxFileName::DirExists(elsewhere));
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(
            std::filesystem::symlink_status(testkit::FsPath(Settings.PlxPath))));
        EXPECT_EQ(Plx().Blocks.size(), 4u);
    }
}

// No PLX file can take the place of a folder: the block is refused before anything is read or
// made, with nothing for the file layer to say.
TEST_F(OutputFile, AFolderInThePlaceOfThePlxIsRefusedBeforeTheBlockIsConverted) {
    Prepare(SpikeBlock(3));
    ASSERT_TRUE(wxFileName::Mkdir(Settings.PlxPath));
    LogCapture log;
    const ConversionResult result = ConvertPrepared();
    EXPECT_FALSE(result.Completed);
    EXPECT_EQ(result.Failure, Settings.PlxPath + " is a folder, not a PLX file");
    EXPECT_TRUE(log.Messages.empty()) << log.Messages.front();
    EXPECT_TRUE(Progress.Shown.empty());
    EXPECT_TRUE(TankFiles().empty());
    EXPECT_TRUE(wxFileName::DirExists(Settings.PlxPath));
}

TEST_F(OutputFile, OnlyTemporaryFilesThatNoWriterHoldsAreRemovedAsLeftovers) {
    SKIP_ON_WINDOWS("links, named pipes and a writer in another process made with fork "
                    "(TemporaryFileTest_windows.cpp)");
#ifndef _WIN32
    Prepare(SpikeBlock(3));
    const wxString plx = Settings.PlxPath;
    // A file being written, held as a running conversion holds it.
    TemporaryFileGuard live;
    int error = 0;
    const int descriptor = live.Create(plx + ".partial-Live01", error);
    ASSERT_GE(descriptor, 0) << error;
    close(descriptor);
    // What a writer killed outright leaves: the name, and nobody holding it.
    const wxString killed = plx + ".partial-Dead01";
    testkit::WriteFileBytes(killed, kOlderPlx);
    // Names that are not this PLX file's temporary files, and things that are no file.
    const wxString kept[] = {
        plx + ".partial-Live01",
        plx + ".partial-Dead0",
        plx + ".partial-Dead01.txt",
        plx + ".partial-De-d01",
        Tank / "Block-2.plx.partial-Dead01",
        plx + ".partial-Link01", // a link to a file elsewhere
        plx + ".partial-Fifo01", // a named pipe: never opened for long, never removed
        plx + ".partial-Dir001",
    };
    for (size_t i = 1; i < 5; ++i) {
        testkit::WriteFileBytes(kept[i], kOlderPlx);
    }
    const wxString target = Tank / "target.dat";
    testkit::WriteFileBytes(target, kOlderPlx);
    ASSERT_EQ(symlink(target.fn_str(), kept[5].fn_str()), 0);
    ASSERT_EQ(mkfifo(kept[6].fn_str(), 0666), 0);
    ASSERT_TRUE(wxFileName::Mkdir(kept[7]));

    EXPECT_EQ(PlxOutputFile::RemoveLeftovers(plx), std::vector<wxString>{killed});
    struct stat info {};
    EXPECT_NE(lstat(killed.fn_str(), &info), 0);
    for (const wxString& path : kept) {
        EXPECT_EQ(lstat(path.fn_str(), &info), 0) << path;
    }
    EXPECT_TRUE(testkit::ReadFileBytes(target) == kOlderPlx);

    // A conversion alongside the live writer leaves its file alone, and removes leftovers itself.
    testkit::WriteFileBytes(killed, kOlderPlx);
    ASSERT_TRUE(ConvertPrepared().Completed);
    EXPECT_NE(lstat(killed.fn_str(), &info), 0);
    EXPECT_EQ(lstat(kept[0].fn_str(), &info), 0);
    EXPECT_EQ(Plx().Blocks.size(), 4u);

    // Another process: held while its writer lives, a leftover once it is killed.
    const wxString other = plx + ".partial-Othr01";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        TemporaryFileGuard guard;
        int childError = 0;
        const char created = guard.Create(other, childError) >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &created, 1);
        pause();
        _exit(0);
    }
    ASSERT_GT(writer, 0) << "fork failed"; // and no pid of -1 is ever signalled
    char created = 0;
    ASSERT_EQ(read(ready[0], &created, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(created, 'y');
    EXPECT_TRUE(PlxOutputFile::RemoveLeftovers(plx).empty());
    EXPECT_EQ(lstat(other.fn_str(), &info), 0);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(PlxOutputFile::RemoveLeftovers(plx), std::vector<wxString>{other});
#endif
}
