// The index of a block must survive anything that stops or fails a transfer half way: the
// program killed between two steps, a step the file system refuses, a full disk.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <string>

#include <filesystem>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "FileSystemTesting.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "platform/FileSystem.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::Exists;
using copiertest::RecordingSink;
using copiertest::Snapshot;
using copiertest::SortedTank;
using testkit::ReadFileBytes;

namespace {

// The real file operations, each named as a step, with chosen steps refused and the program
// ended right after a chosen step.
class ScriptedFileSystem : public FileSystem {
public:
    // Step names listed here fail with EIO instead of running. A name must match exactly what Step
    // receives, as in "rename onto index".
    std::set<std::string> Refused;
    // Counts from 1. A value of 3 ends the process right after the third entry in Steps, whether
    // that step ran or was refused.
    int ExitAfterStep = 0; // 0: never
    // Every step in call order, with " (refused)" appended to a refused one. The first test reads
    // it from a full run to learn how many steps a transfer takes.
    std::vector<std::string> Steps;

    // The child returns this status only when ExitAfterStep ends it, so the parent can tell a
    // scripted stop from a transfer that finished or failed on its own.
    static constexpr int kExitCode = 42;

    // The kind is caught by reference inside the step so the step itself returns a plain Result. A
    // refused look hands back the step's failure in place of any kind.
    ResultOr<FileKind> KindOf(const wxString& path) override {
        ResultOr<FileKind> kind = FileKind::Missing;
        const Result looked = Step("look", [&] {
            kind = FileSystem::KindOf(path);
            return kind.Ok() ? Result() : kind.Failure();
        });
        return looked ? kind : ResultOr<FileKind>(looked);
    }
    Result Remove(const wxString& path) override {
        return Step("remove", [&] { return FileSystem::Remove(path); });
    }
    Result CreateFresh(File& file, const wxString& path) override {
        return Step("create", [&] { return FileSystem::CreateFresh(file, path); });
    }
    Result FlushAndClose(File& file) override {
        return Step("flush", [&] { return FileSystem::FlushAndClose(file); });
    }
    Result HardLink(const wxString& existing, const wxString& link) override {
        return Step("link", [&] { return FileSystem::HardLink(existing, link); });
    }
    Result Copy(const wxString& from, const wxString& to) override {
        return Step("copy", [&] { return FileSystem::Copy(from, to); });
    }
    Result Rename(const wxString& from, const wxString& to) override {
        // Rename targets are told apart by suffix alone. A target ending in .tsq is the swap into
        // the index; any other target, such as a backup name, counts as a backup rename.
        const bool ontoIndex = to.EndsWith(".tsq");
        return Step(ontoIndex ? "rename onto index" : "rename onto backup",
                    [&] { return FileSystem::Rename(from, to); });
    }
    Result SyncFolder(const wxString& folder) override {
        return Step("sync folder", [&] { return FileSystem::SyncFolder(folder); });
    }

private:
    template <typename Operation> Result Step(const std::string& name, Operation operation) {
        // A refused step never runs the real operation, but it is still recorded and still counts
        // toward ExitAfterStep.
        if (Refused.count(name)) {
            Steps.push_back(name + " (refused)");
            return SystemFailure(::Step::Write, wxString(), EIO);
        }
        const Result done = operation();
        Steps.push_back(name);
        // The check comes after the push, so the step named by ExitAfterStep has already finished
        // on disk when the process ends.
        if (ExitAfterStep == static_cast<int>(Steps.size())) {
            _exit(kExitCode); // as if the power went: no destructor, no cleanup
        }
        return done;
    }
};

// Passes the given file system through unchanged and silences wx logging for the call. The
// progress the sink records is dropped.
TransferResult Transfer(const wxString& plx, FileSystem* files = nullptr) {
    wxLogNull quiet;
    RecordingSink sink;
    TransferOptions options;
    options.Files = files;
    return TransferSortCodes(plx, sink, options);
}

#ifndef _WIN32
// Runs work in a child process and returns its exit status (-1 when it did not exit normally).
template <typename Work> int InChildProcess(Work work) {
    // fork copies the parent's memory, so the lambda's references to the test's tank stay usable
    // in the child. What the child writes lands in the same folders the parent then inspects.
    const pid_t child = fork();
    if (child == 0) {
        // _exit keeps the child from running atexit handlers and the test framework's teardown
        // that it inherited from the parent.
        _exit(work());
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all collapse into -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
#endif

// Keeps only the keys of Snapshot's map; the bytes read for each file are dropped.
std::set<wxString> NamesIn(const wxString& folder) {
    std::set<wxString> names;
    for (const auto& [name, bytes] : Snapshot(folder)) {
        names.insert(name);
    }
    return names;
}

// The only names allowed in the block folder once a rerun completes: data file, index and the two
// backups. Any scratch name a stopped run left behind fails the check.
const std::set<wxString> kNamesOfABlock = {"Rat1_Block-3.tev", "Rat1_Block-3.tsq",
                                           "Rat1_Block-3.tsq.orig", "Rat1_Block-3.tsq.backup"};

// What must hold at every moment: the index name holds a whole index, old or new, and every
// backup name the whole old one.
void ExpectWholeIndexAndBackups(const SortedTank& tank) {
    // In a void helper, a failed ASSERT returns from this function only, so the calling test goes
    // on.
    ASSERT_TRUE(Exists(tank.Index));
    const auto index = ReadFileBytes(tank.Index);
    EXPECT_TRUE(index == tank.OldIndex || index == tank.NewIndex)
        << "index of " << index.size() << " bytes is neither the old nor the new one";
    // A missing backup is allowed, since a stop before the first backup step leaves none. One that
    // exists must hold the old index whole.
    for (const char* backup : {".orig", ".backup"}) {
        if (Exists(tank.Index + backup)) {
            EXPECT_EQ(ReadFileBytes(tank.Index + backup), tank.OldIndex) << backup;
        }
    }
}

} // namespace

TEST(IndexSwapSafety, StoppedAfterAnyStepTheBlockHasAWholeIndexAndARerunFinishesTheJob) {
    SKIP_ON_WINDOWS("the program is stopped after each step in a child made with fork");
#ifndef _WIN32
    // One uninterrupted run with a counting file system lists every step, so the loop below can
    // stop after each of them in turn.
    std::vector<std::string> allSteps;
    {
        SortedTank tank;
        ScriptedFileSystem counting;
        ASSERT_TRUE(Transfer(tank.Plx, &counting).Completed);
        allSteps = counting.Steps;
    }
    // With fewer than eight steps, the list is not the sequence this loop is meant to interrupt.
    ASSERT_GE(allSteps.size(), 8u);
    for (size_t stop = 1; stop <= allSteps.size(); ++stop) {
        SCOPED_TRACE("stopped after step " + std::to_string(stop) + ": " + allSteps[stop - 1]);
        // Each stop gets a fresh tank, so one interrupted run cannot leave anything for the next.
        SortedTank tank;
        const int status = InChildProcess([&] {
            ScriptedFileSystem files;
            files.ExitAfterStep = static_cast<int>(stop);
            Transfer(tank.Plx, &files);
            return 0;
        });
        // Any other status means the child never reached step `stop`: its transfer ended earlier
        // than the counting run did.
        ASSERT_EQ(status, ScriptedFileSystem::kExitCode);
        ExpectWholeIndexAndBackups(tank);

        // The rerun uses the real file system in this process. It must clear what the stopped run
        // left and swap in the new index.
        const TransferResult rerun = Transfer(tank.Plx);
        ASSERT_TRUE(rerun.Completed) << TransferMessage(rerun);
        EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
        EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
        // Killed after the first backup was made, the rerun keeps the old index once more.
        for (const wxString& name : NamesIn(tank.BlockFolder)) {
            EXPECT_TRUE(kNamesOfABlock.count(name)) << name;
        }
    }
#endif
}

TEST(IndexSwapSafety, ARefusedStepIsAFailureThatLeavesTheIndexAndRemovesTheNewOne) {
    struct Case {
        std::set<std::string> Refused;
        TransferStage Stage;
        const char* MessageStart;
    };
    // The link case refuses both link and copy, because a refused link alone falls back to a copy
    // and completes, as the next test shows.
    const Case cases[] = {
        {{"create"}, TransferStage::CreateNewFile, "Could not make a new index beside "},
        {{"flush"}, TransferStage::WriteNewFile, "Could not write "},
        {{"link", "copy"}, TransferStage::KeepBackup, "Could not keep "},
        {{"rename onto backup"}, TransferStage::KeepBackup, "Could not keep "},
        {{"sync folder"}, TransferStage::KeepBackup, "Could not keep "},
        {{"rename onto index"}, TransferStage::Swap, "Could not replace "},
    };
    for (const auto& c : cases) {
        // std::set orders names, so the link-and-copy case is traced under "copy".
        SCOPED_TRACE(*c.Refused.begin());
        SortedTank tank;
        ScriptedFileSystem files;
        files.Refused = c.Refused;

        const TransferResult result = Transfer(tank.Plx, &files);

        EXPECT_FALSE(result.Completed);
        EXPECT_EQ(result.Stage, c.Stage);
        EXPECT_TRUE(TransferMessage(result).StartsWith(c.MessageStart)) << TransferMessage(result);
        // The text after the colon is the system's wording for EIO, the error every refused step
        // returns.
        EXPECT_TRUE(TransferMessage(result).EndsWith(": Input/output error"))
            << TransferMessage(result);
        EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
        for (const wxString& name : NamesIn(tank.BlockFolder)) {
            // A failed run may leave neither its new index (.fixed names) nor backup scratch (.tmp
            // names).
            EXPECT_FALSE(name.Contains(".fixed") || name.Contains(".tmp")) << name;
        }
        ExpectWholeIndexAndBackups(tank);
    }
}

TEST(IndexSwapSafety, WhereLinksCannotBeMadeTheBackupIsACopy) {
    SortedTank tank;
    ScriptedFileSystem files;
    files.Refused = {"link"};

    const TransferResult result = Transfer(tank.Plx, &files);

    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
    EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
    // A link count of 1 shows .orig is a separate copy rather than a second name for the index's
    // file.
    EXPECT_EQ(std::filesystem::hard_link_count(testkit::FsPath(tank.Index + ".orig")), 1u);
}

TEST(IndexSwapSafety, AShortWriteOfTheNewIndexIsAFailureAndTheIndexStays) {
    SKIP_ON_WINDOWS("a short write is made with a file size limit, which Windows lacks");
#ifndef _WIN32
    SortedTank tank;
    // The limit below is 512 bytes. An index no larger than that would be written whole, and the
    // short write would never happen.
    ASSERT_GT(tank.OldIndex.size(), 512u);
    // A file size limit makes the system cut the new index's write short, then refuse it.
    const int status = InChildProcess([&] {
        // Unignored, SIGXFSZ would kill the child when it passed the limit, and InChildProcess
        // would return -1. Ignored, the write fails with an error the transfer can report.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 512 bytes, so the child cannot raise its own limit again.
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The stage goes back to the parent through the exit status, which keeps only its low 8
        // bits.
        return static_cast<int>(Transfer(tank.Plx).Stage);
    });
    EXPECT_EQ(status, static_cast<int>(TransferStage::WriteNewFile));
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    // Only the data file and the index remain: the partial new index was removed, and no backup
    // had been made before the write failed.
    EXPECT_EQ(NamesIn(tank.BlockFolder),
              (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq"}));
#endif
}

#ifndef _WIN32
namespace {
// A small file system of its own, mounted over a fresh folder while the object lives.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const wxString& folder) : m_folder(folder) {
        // Mounting needs privilege. A failure is recorded rather than asserted, so the test can
        // skip. 256k caps the whole file system.
        m_mounted = mount("tmpfs", folder.fn_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallTmpfs() {
        if (m_mounted) {
            // MNT_DETACH unmounts lazily, so an open handle cannot make it fail before TempFolder
            // removes the folder.
            umount2(m_folder.fn_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return m_mounted; }

private:
    wxString m_folder;
    bool m_mounted = false;
};

// Fills the file system with one file, then gives back about `spare` bytes of it.
void FillUpTo(const wxString& path, size_t spare) {
    wxLogNull quiet;
    wxFile filler;
    ASSERT_TRUE(filler.Create(path, true));
    const std::vector<unsigned char> page(4096, 0x55);
    size_t written = 0;
    // Writes 4096-byte pages until one write is short or fails. written counts whole pages only.
    while (filler.Write(page.data(), page.size()) == page.size()) {
        written += page.size();
    }
    filler.Close();
    // Truncating to written - spare frees about spare bytes. With 60 pages written and spare 4096,
    // 59 pages stay and one page is free. A fill smaller than spare truncates to zero.
    ASSERT_EQ(truncate(path.fn_str(), static_cast<off_t>(written > spare ? written - spare : 0)),
              0);
}
} // namespace
#endif

TEST(IndexSwapSafety, AFullDiskLeavesTheIndexUntouched) {
    SKIP_ON_WINDOWS("a small file system of its own is mounted with Linux\'s tmpfs");
#ifndef _WIN32
    testkit::TempFolder root;
    const wxString mountPoint = root / "small";
    ASSERT_TRUE(wxFileName::Mkdir(mountPoint));
    SmallTmpfs small(mountPoint);
    if (!small.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    testkit::TankBuilder block = copiertest::RecordedBlock();
    for (int i = 0; i < 300; ++i) { // an index of a few pages, more than the room left
        block.AddSnip("eNeu", 1, 0, 2000.0 + i, {0.5f});
    }
    // With the single unit 4, every Snip record of the expected index takes sort code 4, so it
    // differs from the recorded codes of 0.
    const testkit::PlxFile sorted = copiertest::SortedPlxFor(block, {4});
    const wxString blockFolder = block.WriteBlock(mountPoint + "/Rat1", "Block-3");
    const wxString plx = mountPoint + "/Rat1/Block-3.plx";
    sorted.Save(plx);
    const wxString index = blockFolder + "/Rat1_Block-3.tsq";
    // The filler comes after the block and the PLX file are written, so only the transfer's own
    // writes meet the full disk.
    FillUpTo(mountPoint + "/filler", 4096);

    const TransferResult result = Transfer(plx);

    EXPECT_EQ(result.Stage, TransferStage::WriteNewFile);
    // Named by the index it would have replaced, never by the run's own name for it.
    EXPECT_EQ(TransferMessage(result),
              "Could not write the new index beside " + index + ": No space left on device");
    // IndexBytes is what WriteBlock put on the tmpfs, so equality shows the failed run left the
    // index byte for byte.
    EXPECT_EQ(ReadFileBytes(index), block.IndexBytes());
    EXPECT_EQ(NamesIn(blockFolder), (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq"}));

    wxRemoveFile(mountPoint + "/filler"); // with room again, the same transfer goes through
    ASSERT_TRUE(Transfer(plx).Completed);
    EXPECT_EQ(ReadFileBytes(index), copiertest::ExpectedIndex(block, sorted));
#endif
}
