#ifdef _WIN32
#include <gtest/gtest.h>

TEST(BlockSafety, NotOnWindows) {
    GTEST_SKIP() << "not on Windows: other runs are made with fork and owners are POSIX users; the "
                    "Windows block lock is a named mutex";
}
#else
// What keeps a block's index whole and its recorded form kept when more than one run, or a
// careless user, meets the block: one change at a time, a first backup name that is taken, an
// owner the new index must keep, an index that is a symbolic link, and the undo.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>

#include "RunProgram.h"
#include "engine/transfer/IndexRestore.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "platform/BlockLock.h"
#include "platform/FileSystem.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::Exists;
using copiertest::RecordingSink;
using copiertest::Snapshot;
using copiertest::SortedTank;
using testkit::ReadFileBytes;

namespace {

TransferResult Transfer(const wxString& plx, FileSystem* files = nullptr) {
    RecordingSink sink;
    TransferOptions options;
    options.Files = files;
    return TransferSortCodes(plx, sink, options);
}

std::set<wxString> NamesIn(const wxString& folder) {
    std::set<wxString> names;
    for (const auto& [name, bytes] : Snapshot(folder)) {
        names.insert(name);
    }
    return names;
}

// The system's files, with the creation of the new index held: the run that holds the block's
// lock says so on a pipe and waits there until the test closes the other pipe, so that a second
// run started meanwhile meets the lock however slowly either of them starts.
class HeldFileSystem : public FileSystem {
public:
    HeldFileSystem(int holdingOut, int releaseIn)
        : m_holdingOut(holdingOut), m_releaseIn(releaseIn) {}
    Result CreateFresh(File& file, const wxString& path) override {
        const char holding = 'h';
        (void)!write(m_holdingOut, &holding, 1);
        char release = 0;
        (void)!read(m_releaseIn, &release, 1); // returns when the test closes its end
        return FileSystem::CreateFresh(file, path);
    }

private:
    int m_holdingOut;
    int m_releaseIn;
};

pid_t StartChild(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(work());
    }
    return child;
}

int ExitStatusOf(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// The first of the children to end, with its exit status (-1 when it did not exit); -1 when none
// ended within a minute. There is no event to wait for one of two given children, so their state
// is looked at every millisecond.
pid_t FirstToEnd(const std::vector<pid_t>& children, int& exitStatus) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        for (pid_t child : children) {
            int status = 0;
            if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return child;
            }
        }
        usleep(1000);
    }
    return -1;
}

const int kBusy = static_cast<int>(TransferStage::BlockBusy);
const int kDone = static_cast<int>(TransferStage::None);

} // namespace

TEST(BlockSafety, AWhileAnotherRunHoldsTheBlockATransferOrUndoFailsAtOnceAndTouchesNothing) {
    SortedTank tank;
    ASSERT_TRUE(Transfer(tank.Plx).Completed); // so that there is something to undo as well
    const auto before = Snapshot(tank.BlockFolder);
    {
        const BlockLock otherRun(tank.BlockFolder);
        ASSERT_EQ(otherRun.GetState(), BlockLock::State::Held);

        const TransferResult transfer = Transfer(tank.Plx);
        const TransferResult undo = RestoreOriginalIndex(tank.Plx);

        for (const TransferResult& result : {transfer, undo}) {
            EXPECT_EQ(result.Stage, TransferStage::BlockBusy);
            EXPECT_EQ(TransferMessage(result),
                      "The block " + tank.BlockFolder +
                          " is being changed by another run of Brindle or "
                          "brindle-cli, so " +
                          tank.Index + " was left as it is. Try again when that run has ended.");
        }
        EXPECT_EQ(Snapshot(tank.BlockFolder), before);
    }
    EXPECT_TRUE(Transfer(tank.Plx).Completed);
}

TEST(BlockSafety, ALockDiesWithItsProcessHoweverItEnds) {
    SortedTank tank;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = StartChild([&] {
        const BlockLock lock(tank.BlockFolder);
        const char held = lock.GetState() == BlockLock::State::Held ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
        return 0;
    });
    ASSERT_GT(holder, 0) << "fork failed"; // and no pid of -1 is ever signalled
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(Transfer(tank.Plx).Stage, TransferStage::BlockBusy);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    const TransferResult after = Transfer(tank.Plx);
    EXPECT_TRUE(after.Completed) << TransferMessage(after);
}

TEST(BlockSafety, OfTwoTransfersStartedTogetherOneChangesTheBlockAndTheOtherFailsWhole) {
    // The run that takes the lock holds it until the other run has ended; the second starts 0 to
    // 80 ms after the first, so that either may take the lock first.
    for (useconds_t offset = 0; offset <= 80000; offset += 8000) {
        SCOPED_TRACE("second run started " + std::to_string(offset) + " µs after the first");
        SortedTank tank;
        int holding[2];
        int release[2];
        ASSERT_EQ(pipe(holding), 0);
        ASSERT_EQ(pipe(release), 0);
        auto run = [&] {
            close(holding[0]);
            close(release[1]); // so that the test's close alone releases the run
            wxLogNull quiet;
            HeldFileSystem held(holding[1], release[0]);
            return static_cast<int>(Transfer(tank.Plx, &held).Stage);
        };
        const pid_t first = StartChild(run);
        usleep(offset);
        const pid_t second = StartChild(run);
        close(holding[1]);
        close(release[0]);

        // Once one run holds the lock, the other meets it and ends; then the holder goes on.
        char holds = 0;
        const bool oneHolds = read(holding[0], &holds, 1) == 1; // no: both ended without it
        int endedStatus = -1;
        const pid_t ended = oneHolds ? FirstToEnd({first, second}, endedStatus) : -1;
        close(release[1]);
        close(holding[0]);
        std::multiset<int> outcomes;
        for (const pid_t child : {first, second}) {
            outcomes.insert(child == ended ? endedStatus : ExitStatusOf(child));
        }

        ASSERT_TRUE(oneHolds) << "neither run came to create the new index";
        ASSERT_NE(ended, -1) << "with the lock held, the other run did not end within a minute";
        EXPECT_EQ(outcomes, (std::multiset<int>{kDone, kBusy}));
        EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
        EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
        EXPECT_EQ(
            NamesIn(tank.BlockFolder),
            (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq", "Rat1_Block-3.tsq.orig"}));
    }
}

TEST(BlockSafety, AFirstBackupNameTakenByAnythingButAFileFailsTheTransferAndChangesNothing) {
    struct Case {
        const char* Name;
        const char* Taken; // what the message says is there
        std::function<void(const SortedTank&)> Take;
    };
    const Case cases[] = {
        {"dangling link", "a symbolic link",
         [](const SortedTank& tank) {
             ASSERT_EQ(symlink("gone.tsq", (tank.Index + ".orig").fn_str()), 0);
         }},
        {"link to a file elsewhere", "a symbolic link",
         [](const SortedTank& tank) {
             testkit::WriteFileBytes(tank.Root / "elsewhere.tsq", {1, 2, 3});
             ASSERT_EQ(
                 symlink((tank.Root / "elsewhere.tsq").fn_str(), (tank.Index + ".orig").fn_str()),
                 0);
         }},
        {"folder", "a folder",
         [](const SortedTank& tank) { ASSERT_TRUE(wxFileName::Mkdir(tank.Index + ".orig")); }},
        {"named pipe", "something that is not a file",
         [](const SortedTank& tank) {
             ASSERT_EQ(mkfifo((tank.Index + ".orig").fn_str(), 0644), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SortedTank tank;
        c.Take(tank);
        testkit::WriteFileBytes(tank.Index + ".backup", {9, 9}); // an older later backup stays
        // A killed run's leftover stays too: a refused transfer removes nothing.
        testkit::WriteFileBytes(tank.Index + ".fixed", {7});
        const auto block = Snapshot(tank.BlockFolder);
        const auto root = Snapshot(tank.Root.Path());

        const TransferResult result = Transfer(tank.Plx);

        EXPECT_EQ(result.Stage, TransferStage::BackupTaken);
        EXPECT_EQ(TransferMessage(result),
                  "Could not keep " + tank.Index + " as " + tank.Index +
                      ".orig: the name is taken by " + c.Taken +
                      ", so the index as it was recorded would have no backup; move it away and "
                      "try again. Nothing was changed.");
        EXPECT_EQ(Snapshot(tank.BlockFolder), block);
        EXPECT_EQ(Snapshot(tank.Root.Path()), root);
    }
}

TEST(BlockSafety, AnIndexThatIsALinkStaysALinkAndTheFileItPointsToIsChanged) {
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative link" : "absolute link");
        SortedTank tank;
        // The recordings live on another disk; the block holds a link to its index.
        const wxString store = tank.Root / "store";
        ASSERT_TRUE(wxFileName::Mkdir(store));
        const wxString target = store + "/Rat1_Block-3.tsq";
        ASSERT_TRUE(wxRenameFile(tank.Index, target));
        const wxString linkText = relative ? wxString("../../store/Rat1_Block-3.tsq") : target;
        ASSERT_EQ(symlink(linkText.fn_str(), tank.Index.fn_str()), 0);

        const TransferResult result = Transfer(tank.Plx);

        ASSERT_TRUE(result.Completed) << TransferMessage(result);
        const std::string link = "-> " + linkText.ToStdString();
        EXPECT_EQ(Snapshot(tank.BlockFolder).at("Rat1_Block-3.tsq"),
                  std::vector<unsigned char>(link.begin(), link.end()));
        EXPECT_EQ(ReadFileBytes(target), tank.NewIndex);
        EXPECT_EQ(ReadFileBytes(target + ".orig"), tank.OldIndex);
        EXPECT_FALSE(Exists(tank.Index + ".orig"));
        EXPECT_EQ(result.Paths.ChangedIndex, target);
        ASSERT_EQ(result.Notes.size(), 1u);
        EXPECT_EQ(result.Notes[0], tank.Index + " is a symbolic link: the file changed is " +
                                       target +
                                       ", the file it points to, and its backups lie beside it");

        // The second transfer and the undo go the same way.
        ASSERT_TRUE(Transfer(tank.Plx).Completed);
        EXPECT_EQ(ReadFileBytes(target + ".backup"), tank.NewIndex);
        ASSERT_TRUE(RestoreOriginalIndex(tank.Plx).Completed);
        EXPECT_EQ(ReadFileBytes(target), tank.OldIndex);
        EXPECT_EQ(NamesIn(tank.BlockFolder),
                  (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq"}));
    }
}

namespace {
struct Ownership {
    uid_t Uid;
    gid_t Gid;
    mode_t Mode;
    bool operator==(const Ownership& other) const {
        return Uid == other.Uid && Gid == other.Gid && Mode == other.Mode;
    }
};
std::ostream& operator<<(std::ostream& out, const Ownership& o) {
    return out << o.Uid << ":" << o.Gid << " " << std::oct << o.Mode << std::dec;
}
Ownership OwnershipOf(const wxString& path) {
    struct stat status {};
    stat(path.fn_str(), &status);
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}
} // namespace

TEST(BlockSafety, TheNewIndexKeepsTheOwnerGroupAndAccessRightsOfTheOldOne) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file another user's ownership needs root";
    }
    // A lab member's block, transferred by root (or by a service account): with mode 640 the
    // owner could no longer read an index that root owned.
    SortedTank tank;
    ASSERT_EQ(chown(tank.Index.fn_str(), 12345, 23456), 0);
    ASSERT_EQ(chmod(tank.Index.fn_str(), 0640), 0);
    const Ownership old = OwnershipOf(tank.Index);

    const TransferResult first = Transfer(tank.Plx);
    ASSERT_TRUE(first.Completed) << TransferMessage(first);
    EXPECT_TRUE(first.Notes.empty());
    EXPECT_EQ(OwnershipOf(tank.Index), old);
    EXPECT_EQ(OwnershipOf(tank.Index + ".orig"), old);

    ASSERT_TRUE(Transfer(tank.Plx).Completed);
    EXPECT_EQ(OwnershipOf(tank.Index), old);
    EXPECT_EQ(OwnershipOf(tank.Index + ".backup"), old);

    ASSERT_TRUE(RestoreOriginalIndex(tank.Plx).Completed);
    EXPECT_EQ(OwnershipOf(tank.Index), old);
}

TEST(BlockSafety, WhereTheOwnerCannotBeKeptTheTransferGoesThroughAndSaysSo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand the block to one user and run as another";
    }
    // The block belongs to another lab member; this run is "nobody", who may write the folder
    // but not give a file away.
    SortedTank tank;
    ASSERT_EQ(chmod(tank.Root.Path().fn_str(), 0755), 0);
    ASSERT_EQ(chmod(tank.BlockFolder.fn_str(), 0777), 0);
    ASSERT_EQ(chown(tank.Index.fn_str(), 12345, 23456), 0);
    ASSERT_EQ(chmod(tank.Index.fn_str(), 0644), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = StartChild([&] {
        if (!testkit::DropPrivilegesToNobody()) {
            return 125;
        }
        const TransferResult result = Transfer(tank.Plx);
        const std::string note = !result.Completed      ? TransferMessage(result).ToStdString()
                                 : result.Notes.empty() ? ""
                                                        : result.Notes[0].ToStdString();
        (void)!write(pipeEnds[1], note.data(), note.size());
        return result.Completed ? 0 : 1;
    });
    close(pipeEnds[1]);
    std::string note;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        note.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    ASSERT_EQ(ExitStatusOf(child), 0) << note;
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
    EXPECT_EQ(OwnershipOf(tank.Index), (Ownership{65534, 65534, 0644}));
    EXPECT_EQ(note, "The new index " + tank.Index.ToStdString() +
                        " could not keep the owner and access rights of the old one: the old one "
                        "belonged to 12345, group 23456, with access rights 0644; the new one "
                        "belongs to nobody (65534), group nogroup (65534), with access rights "
                        "0644 (Operation not permitted)");
}

TEST(BlockSafety, UndoPutsTheIndexAsRecordedBackAndKeepsTheOneItReplaces) {
    testkit::TankBuilder block = copiertest::RecordedBlock();
    SortedTank tank(block, copiertest::SortedPlxFor(block, {1}));
    ASSERT_TRUE(Transfer(tank.Plx).Completed);
    const testkit::PlxFile resorted = copiertest::SortedPlxFor(block, {2});
    resorted.Save(tank.Plx);
    ASSERT_TRUE(Transfer(tank.Plx).Completed);
    const auto secondIndex = copiertest::ExpectedIndex(block, resorted);

    // By the PLX file, then by the block folder (the PLX file need not be there for an undo).
    const TransferResult undo = RestoreOriginalIndex(tank.Plx);
    ASSERT_TRUE(undo.Completed) << TransferMessage(undo);
    EXPECT_EQ(undo.BackupFile, tank.Index + ".backup");
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
    EXPECT_EQ(ReadFileBytes(tank.Index + ".backup"), secondIndex);

    wxRemoveFile(tank.Plx);
    wxRemoveFile(tank.Index); // lost altogether: the undo is the way back
    const TransferResult again = RestoreOriginalIndex(tank.BlockFolder + "/");
    ASSERT_TRUE(again.Completed) << TransferMessage(again);
    EXPECT_TRUE(again.BackupFile.empty());
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    EXPECT_EQ(ReadFileBytes(tank.Index + ".backup"), secondIndex);
    EXPECT_EQ(NamesIn(tank.BlockFolder),
              (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq", "Rat1_Block-3.tsq.orig",
                                  "Rat1_Block-3.tsq.backup"}));
}

TEST(BlockSafety, UndoWithoutAnIndexAsRecordedIsRefusedAndChangesNothing) {
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);

    const TransferResult undo = RestoreOriginalIndex(tank.Plx);

    EXPECT_FALSE(undo.Completed);
    EXPECT_EQ(undo.Stage, TransferStage::NothingToRestore);
    EXPECT_EQ(TransferMessage(undo),
              "Nothing to restore for " + tank.Index + ": " + tank.Index +
                  ".orig does not exist: no transfer has changed this index. "
                  "Nothing was changed.");
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}
#endif
