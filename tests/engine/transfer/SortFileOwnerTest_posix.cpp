// A sort file is read by whoever reads the block: it takes the owner, group and access rights of
// the sort file it replaces, or of the index for the first of its name, never the 0600 a new
// file is made with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/log.h>

#include "RunProgram.h"
#include "engine/transfer/SortFileTransfer.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::SortedTank;
using copiertest::SortFileOf;

namespace {

// The process's umask for as long as it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(umask(mask)) {}
    ~Umask() { umask(m_old); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_old;
};

struct stat StatusOf(const wxString& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.fn_str(), &status), 0) << path;
    return status;
}

unsigned ModeOf(const wxString& path) {
    return StatusOf(path).st_mode & 07777;
}

SortedTank SingleStoreTank() {
    const testkit::TankBuilder block = copiertest::SingleStoreBlock();
    return SortedTank(block, copiertest::SortedPlxFor(block, {1, 2, 0, 3}));
}

TransferResult Write(const SortedTank& tank) {
    wxLogNull quiet;
    copiertest::RecordingSink sink;
    return WriteSortFile(tank.Plx, "PLX", sink);
}

// Whether "nobody" can open the file and read a byte of it, in a child process of its own.
bool NobodyCanRead(const wxString& path) {
    const std::string name(path.fn_str());
    const pid_t child = fork();
    if (child == 0) {
        if (!testkit::DropPrivilegesToNobody()) {
            _exit(125);
        }
        const int descriptor = open(name.c_str(), O_RDONLY);
        char byte = 0;
        _exit(descriptor >= 0 && read(descriptor, &byte, 1) == 1 ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 125) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(SortFileOwner, UnderUmask022ANewSortFileHasTheIndexsModeAndAReplacedOneKeepsItsOwn) {
    const Umask usual(022);
    for (const unsigned indexMode : {0644u, 0640u, 0664u}) {
        SCOPED_TRACE(testing::Message() << "index mode " << std::oct << indexMode);
        SortedTank tank = SingleStoreTank();
        ASSERT_EQ(chmod(tank.Index.fn_str(), indexMode), 0);

        const TransferResult first = Write(tank);
        ASSERT_TRUE(first.Completed) << TransferMessage(first);
        EXPECT_TRUE(first.Notes.empty());
        const wxString sortFile = SortFileOf(tank, "PLX");
        EXPECT_EQ(ModeOf(sortFile), indexMode);

        // A sort file whose rights someone set: the next one of its name keeps them, and the one
        // it replaces keeps them as the backup.
        ASSERT_EQ(chmod(sortFile.fn_str(), 0604), 0);
        ASSERT_TRUE(Write(tank).Completed);
        EXPECT_EQ(ModeOf(sortFile), 0604u);
        EXPECT_EQ(ModeOf(sortFile + ".backup"), 0604u);
    }
}

TEST(SortFileOwner, AnotherUserWhoCanReadTheIndexCanReadTheSortFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "reading as another user needs root to become one";
    }
    const Umask usual(022);
    SortedTank tank = SingleStoreTank();
    ASSERT_EQ(chmod(tank.Root.Path().fn_str(), 0755), 0);
    ASSERT_EQ(chmod(tank.Index.fn_str(), 0644), 0);
    ASSERT_TRUE(NobodyCanRead(tank.Index));

    ASSERT_TRUE(Write(tank).Completed);
    EXPECT_TRUE(NobodyCanRead(SortFileOf(tank, "PLX")));
}

TEST(SortFileOwner, ANewSortFileBelongsToTheIndexsOwnerAndGroup) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file another user's ownership needs root";
    }
    // A lab member's block, its sort written by root: with mode 640 the owner could not read a
    // sort file that root owned.
    SortedTank tank = SingleStoreTank();
    ASSERT_EQ(chown(tank.Index.fn_str(), 12345, 23456), 0);
    ASSERT_EQ(chmod(tank.Index.fn_str(), 0640), 0);

    const TransferResult result = Write(tank);
    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_TRUE(result.Notes.empty());
    const struct stat sortFile = StatusOf(SortFileOf(tank, "PLX"));
    EXPECT_EQ(sortFile.st_uid, 12345u);
    EXPECT_EQ(sortFile.st_gid, 23456u);
    EXPECT_EQ(sortFile.st_mode & 07777, 0640u);
}
