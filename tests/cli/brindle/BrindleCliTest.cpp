/*
 * Runs the built brindle-cli program on temporary sorted tanks from the copier fixture. It checks
 * the exit status: 0 when all is done, 1 when a transfer fails or is refused, and 2 for usage
 * mistakes or a file the run cannot find. It also checks the single summary line that ends stderr
 * and what the block folder holds afterwards. Runs that must overlap or be signalled are started
 * in the background with posix_spawn. On Windows a single skipped test stands in.
 */
#ifdef _WIN32
#include <gtest/gtest.h>

// The skip keeps the suite listed on Windows, with the reason it does not run there.
TEST(BrindleCli, NotOnWindows) {
    GTEST_SKIP() << "not on Windows: these runs use fork, signals, POSIX modes and byte names; "
                    "windows.sh compares brindle-cli.exe with the Linux tool";
}
#else
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "RunProgram.h"
#include "platform/BlockLock.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::Snapshot;
using copiertest::SortedTank;
using testkit::ProgramRun;
using testkit::ReadFileBytes;

namespace {

// Relative names in the arguments resolve against folder. It defaults to "/", so a test that
// relies on relative names must pass the folder it means.
ProgramRun BrindleCli(const std::vector<std::string>& arguments, const wxString& folder = "/") {
    return testkit::RunProgram(BRINDLE_CLI_PATH, arguments, folder.ToStdString());
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Turns a wxString into the std::string that arguments and expected text need.
std::string S(const wxString& path) {
    return path.ToStdString();
}

// Removes the PLX file's last block, so the spike count no longer matches the index: 11 spikes
// against 12 Snip records in the cases below.
void DropLastSpike(const wxString& plx) {
    testkit::PlxFile sorted = testkit::PlxFile::Load(plx);
    sorted.Blocks.pop_back();
    sorted.Save(plx);
}

// The middle of the message for a block another run has locked. The lock test and the concurrency
// test both search for it.
const char* const kBusy = " is being changed by another run of Brindle or brindle-cli, so ";

} // namespace

TEST(BrindleCli, EachOutcomeHasItsExitStatusAndTheRunEndsWithOneSummaryLine) {
    struct Case {
        const char* Name;
        // Changes the tank into the case and gives the command line.
        std::function<std::vector<std::string>(SortedTank&)> Arrange;
        int Status;
        // The expected exit status of brindle-cli for this case.
        std::string Summary; // "<plx>" stands for the PLX file's path as given
    };
    const Case cases[] = {
        {"done", [](SortedTank& t) { return std::vector<std::string>{S(t.Plx)}; }, 0,
         "brindle-cli: 1 done, 0 skipped, 0 failed"},
        {"missing PLX file",
         [](SortedTank& t) {
             // A PLX file that cannot be opened ends with status 2, the same as a usage mistake.
             wxRemoveFile(t.Plx);
             return std::vector<std::string>{S(t.Plx)};
         },
         2,
         "brindle-cli: 0 done, 0 skipped, 1 failed; failed <plx> (cannot open it: No such file or "
         "directory)"},
        {"no block folder beside the PLX file",
         [](SortedTank& t) {
             // The PLX file stays, but the block folder it names is no longer beside it.
             wxRenameFile(t.BlockFolder, t.Tank + "/Moved");
             return std::vector<std::string>{S(t.Plx)};
         },
         2,
         "brindle-cli: 0 done, 0 skipped, 1 failed; failed <plx> (no tank block folder "
         "<block>)"},
        {"block without its index",
         [](SortedTank& t) {
             wxRemoveFile(t.Index);
             return std::vector<std::string>{S(t.Plx)};
         },
         2,
         "brindle-cli: 0 done, 0 skipped, 1 failed; failed <plx> (cannot open the index <index>: "
         "No such file or directory)"},
        {"counts differ",
         [](SortedTank& t) {
             // A count mismatch is a refused transfer, so its status is 1, not 2.
             DropLastSpike(t.Plx);
             return std::vector<std::string>{S(t.Plx)};
         },
         1,
         "brindle-cli: 0 done, 0 skipped, 1 failed; failed <plx> (11 spikes in the PLX file, 12 "
         "Snip records in the index)"},
        {"first backup name taken",
         [](SortedTank& t) {
             // A folder takes the first backup name, so the run refuses rather than replace it.
             wxFileName::Mkdir(t.Index + ".orig");
             return std::vector<std::string>{S(t.Plx)};
         },
         1, "brindle-cli: 0 done, 0 skipped, 1 failed; failed <plx> (<index>.orig is taken)"},
        {"undo without an index as recorded",
         [](SortedTank& t) {
             // A fresh tank has never been transferred, so no .orig exists to put back.
             return std::vector<std::string>{"--restore", S(t.Plx)};
         },
         1,
         "brindle-cli: 0 done, 0 skipped, 1 failed; failed <plx> (no index as recorded: "
         "<index>.orig does not exist: no transfer has changed this index)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case gets its own fresh tank, so no case's change leaks into the next.
        SortedTank tank;
        const std::vector<std::string> arguments = c.Arrange(tank);

        const ProgramRun run = BrindleCli(arguments);

        EXPECT_EQ(run.ExitStatus, c.Status) << run.Err;
        std::string summary = c.Summary;
        // Each placeholder is replaced wherever it appears; for example "<index>.orig" becomes
        // tank.Index followed by ".orig".
        for (const auto& [name, path] : {std::pair<std::string, wxString>{"<plx>", tank.Plx},
                                         {"<block>", tank.BlockFolder},
                                         {"<index>", tank.Index}}) {
            for (size_t at; (at = summary.find(name)) != std::string::npos;) {
                summary.replace(at, name.size(), S(path));
            }
        }
        // Only stderr's last line is compared; earlier lines carry the details.
        EXPECT_EQ(testkit::LastLine(run.Err), summary) << run.Err;
    }
}

TEST(BrindleCli, CommandLineMistakesAreUsageErrors) {
    // Help goes to stdout with status 0.
    for (const char* help : {"--help", "-h"}) {
        const ProgramRun run = BrindleCli({help});
        EXPECT_EQ(run.ExitStatus, 0);
        EXPECT_TRUE(Contains(
            run.Out,
            "Usage: brindle-cli [--dry-run] [--keep-going] [--sort-file NAME] FILE.plx..."));
    }
    const ProgramRun version = BrindleCli({"--version"});
    EXPECT_EQ(version.ExitStatus, 0);
    // The version macro is a string literal that joins the surrounding text.
    EXPECT_EQ(version.Out, "brindle-cli " PROJECT_VERSION_TEXT "\n");

    // Nothing to work on, an option alone, an unknown option, --restore with no file, and
    // --restore with --dry-run: each is status 2 with the hint.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"--dry-run"}, {"-x"}, {"--restore"}, {"--restore", "--dry-run", "a.plx"}}) {
        const ProgramRun wrong = BrindleCli(arguments);
        EXPECT_EQ(wrong.ExitStatus, 2);
        EXPECT_TRUE(Contains(wrong.Err, "\nTry 'brindle-cli --help'.\n")) << wrong.Err;
    }
}

TEST(BrindleCli, StopsAtTheFirstFailureOrGoesOnWhenToldAndSaysWhichFileIsWhich) {
    // The same three files run twice: once stopping at the first failure, once with --keep-going.
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing ? "--keep-going" : "stop at the first failure");
        SortedTank first, second, third;
        // Only the second tank fails, on its count check.
        DropLastSpike(second.Plx);
        const auto secondBlock = Snapshot(second.BlockFolder);
        const auto thirdBlock = Snapshot(third.BlockFolder);
        // Named as given: relative to the folder it runs in, the same bare name in each tank.
        const std::string one = S(first.Plx);
        // Relative to second.Tank, where the run starts, this name leads to second.Plx. The
        // progress line and the summary must show this text, not a resolved path.
        const std::string two = "../" + S(wxFileName(second.Tank).GetFullName()) + "/Block-3.plx";
        const std::string three = S(third.Plx);
        std::vector<std::string> arguments = {one, two, three};
        if (keepGoing) {
            arguments.insert(arguments.begin(), "--keep-going");
        }

        const ProgramRun run = BrindleCli(arguments, second.Tank);

        // One failure makes the status 1, with or without --keep-going.
        EXPECT_EQ(run.ExitStatus, 1);
        // The first file was done before the failure came.
        EXPECT_EQ(ReadFileBytes(first.Index), first.NewIndex);
        EXPECT_EQ(Snapshot(second.BlockFolder), secondBlock);
        const std::string mismatch =
            S(second.Plx) + " does not seem to contain the same spike data as\n" + S(second.Index) +
            "\nPlease check if the PLX file was exported by Vorlend "
            "correctly.\nbrindle-cli: 11 spikes in the PLX file, 12 Snip "
            "records in the index\n";
        // The mismatch message names the files by the fixture's paths, unlike the progress and
        // summary lines.
        EXPECT_TRUE(Contains(run.Err, "brindle-cli: " + mismatch)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "File 2 out of 3: " + two + "\n")) << run.Err;
        const std::string failed =
            "; failed " + two + " (11 spikes in the PLX file, 12 Snip records in the index)";
        if (keepGoing) {
            EXPECT_EQ(ReadFileBytes(third.Index), third.NewIndex);
            EXPECT_EQ(testkit::LastLine(run.Err),
                      "brindle-cli: 2 done, 0 skipped, 1 failed" + failed);
        } else {
            // Without --keep-going, the third file is neither touched nor announced.
            EXPECT_EQ(Snapshot(third.BlockFolder), thirdBlock);
            EXPECT_FALSE(Contains(run.Err, "File 3 out of 3")) << run.Err;
            EXPECT_EQ(testkit::LastLine(run.Err),
                      "brindle-cli: 1 done, 1 skipped, 1 failed; skipped " + three +
                          " (not tried after a failure)" + failed);
        }
        // Nothing goes to stdout on a normal run; progress and summary go to stderr.
        EXPECT_TRUE(run.Out.empty()) << run.Out;
    }
}

TEST(BrindleCli, ABlockAnotherRunIsChangingIsLeftAloneWithTheReason) {
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);
    // The lock held here stands for another run for the whole test.
    const BlockLock otherRun(tank.BlockFolder);

    const ProgramRun run = BrindleCli({S(tank.Plx)});

    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_TRUE(Contains(run.Err, "brindle-cli: The block " + S(tank.BlockFolder) + kBusy))
        << run.Err;
    EXPECT_EQ(testkit::LastLine(run.Err), "brindle-cli: 0 done, 0 skipped, 1 failed; failed " +
                                              S(tank.Plx) +
                                              " (the block is being changed by another run)");
    // The locked block is left byte for byte as it was.
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}

namespace {
// brindle-cli started in the background, its output in files.
class BackgroundRun {
public:
    // stdout goes to /dev/null and stderr to a file created or truncated at outputFolder.
    BackgroundRun(const std::vector<std::string>& arguments, const wxString& outputFolder)
        : m_err(S(outputFolder)) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv = {const_cast<char*>(BRINDLE_CLI_PATH)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        // posix_spawn returns an error number rather than setting errno. On failure the pid stays
        // -1, so Signal does nothing and both waits return -1.
        if (posix_spawn(&m_pid, BRINDLE_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for the end: the exit status (-1 when it did not exit) and stderr.
    std::pair<int, std::string> Wait() {
        const int status = WaitStatus();
        // A run ended by a signal gives -1 as its exit status.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Err()};
    }

    // Never with a pid of 0 or below, which would signal a whole group or every process.
    void Signal(int signal) {
        if (m_pid > 0) {
            kill(m_pid, signal);
        }
    }

    // The raw status of its end, as waitpid gives it.
    int WaitStatus() {
        int status = -1;
        // The process is reaped on the first wait, so a later waitpid fails and this returns -1.
        // Call only one of Wait and WaitStatus per run.
        if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) {
            return -1;
        }
        return status;
    }

    std::string Err() const {
        // The file is complete only once the process has ended.
        const auto bytes = ReadFileBytes(m_err);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    // Set by posix_spawn; -1 when the start failed.
    pid_t m_pid = -1;
    // The path of the file that collects the run's stderr.
    std::string m_err;
};
} // namespace

namespace {
// A block big enough for a run to take a while.
testkit::TankBuilder BigBlock() {
    testkit::TankBuilder block;
    block.AddHeader();
    // There are 150000 Snip records on channels 1 to 4 in turn, 0.001 s apart from 1.0 s, so the
    // last falls at 150.999 s.
    for (int i = 0; i < 150000; ++i) {
        block.AddSnip("eNeu", static_cast<uint16_t>(1 + i % 4), 0, 1.0 + i * 0.001, {0.5f});
    }
    return block;
}

// Only the names matter here; the contents are dropped.
std::set<wxString> NamesIn(const wxString& folder) {
    std::set<wxString> names;
    for (const auto& [name, bytes] : Snapshot(folder)) {
        names.insert(name);
    }
    return names;
}
} // namespace

TEST(BrindleCli, TwoRunsOnOneBlockAtRandomOffsetsNeverTearTheIndex) {
    const testkit::TankBuilder block = BigBlock();
    const testkit::PlxFile sorted = copiertest::SortedPlxFor(block, {1, 2, 3});
    // A fixed seed gives the same offsets on every run of the test.
    std::mt19937 random(20261217);
    // The second run starts up to 30000 µs after the first.
    std::uniform_int_distribution<useconds_t> offset(0, 30000);
    int met = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SortedTank tank(block, sorted);

        BackgroundRun first({S(tank.Plx)}, tank.Root / "first.err");
        usleep(offset(random));
        BackgroundRun second({S(tank.Plx)}, tank.Root / "second.err");
        // Both runs are reaped before their outcomes are checked.
        const auto outcomes = {first.Wait(), second.Wait()};

        int done = 0;
        for (const auto& [status, err] : outcomes) {
            // A run that lost the race ends with status 1 and the busy message, and counts as a
            // meeting.
            if (status == 0) {
                ++done;
            } else {
                EXPECT_EQ(status, 1) << err;
                EXPECT_TRUE(Contains(err, kBusy)) << err;
                ++met;
            }
        }
        // Whatever the timing, at least one run completes.
        EXPECT_GE(done, 1);
        EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
        // The .orig backup holds the index from before either run, even when both ran in turn.
        EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
        std::set<wxString> names = NamesIn(tank.BlockFolder);
        names.erase("Rat1_Block-3.tsq.backup"); // the second of two runs one after the other
        EXPECT_EQ(names, (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq",
                                             "Rat1_Block-3.tsq.orig"}));
    }
    // The meetings depend on timing, so they are only recorded in the report, never asserted.
    RecordProperty("pairs that met", met);
}

TEST(BrindleCli, UndoPutsTheIndexAsRecordedBackByPlxFileOrBlockFolder) {
    SortedTank tank;
    // The transfer comes first so that an .orig exists to put back.
    ASSERT_EQ(BrindleCli({S(tank.Plx)}).ExitStatus, 0);

    const ProgramRun byPlx = BrindleCli({"--restore", S(tank.Plx)});
    EXPECT_EQ(byPlx.ExitStatus, 0) << byPlx.Err;
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    // The index that was replaced is kept as .backup.
    EXPECT_EQ(ReadFileBytes(tank.Index + ".backup"), tank.NewIndex);
    EXPECT_EQ(byPlx.Out, S(tank.Plx) + ": put " + S(tank.Index) + ".orig back as " + S(tank.Index) +
                             "; the index it replaced is kept as " + S(tank.Index) + ".backup\n");
    EXPECT_EQ(testkit::LastLine(byPlx.Err), "brindle-cli: 1 done, 0 skipped, 0 failed");

    // Here the block is named by its folder, relative to the tank.
    const ProgramRun byFolder = BrindleCli({"--restore", "Block-3"}, tank.Tank);
    EXPECT_EQ(byFolder.ExitStatus, 0) << byFolder.Err;
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    // The second undo puts .orig back again. The .backup now holds the index it replaced, which
    // was already the old one.
    EXPECT_EQ(ReadFileBytes(tank.Index + ".backup"), tank.OldIndex);
}

TEST(BrindleCli, PathsArePrintedAsTheyLieOnDiskWhateverTheLocale) {
    namespace fs = std::filesystem;
    // A UTF-8 locale and the C locale must both print the same bytes.
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        // A tank copied from an old Windows share keeps its Latin-1 name.
        testkit::TempFolder root;
        // The name holds a byte outside ASCII that must come back unchanged in every message.
        const std::string tank = root.Path().ToStdString() + "/Ratt\xe9";
        {
            SortedTank made;
            DropLastSpike(made.Plx);
            // The tank is made, its last spike dropped so the run fails with messages naming the
            // paths, and then moved under the new name.
            fs::rename(S(made.Tank), tank);
        }
        const std::string plx = tank + "/Block-3.plx";
        const std::string index = tank + "/Block-3/Rat1_Block-3.tsq";
        testkit::RunOptions options;
        // The locale reaches brindle-cli only through LC_ALL.
        options.Environment = {{"LC_ALL", locale}};

        const ProgramRun run = testkit::RunProgram(BRINDLE_CLI_PATH, {plx}, options);

        EXPECT_EQ(run.ExitStatus, 1) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "File 1 out of 1: " + plx + "\n")) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "brindle-cli: " + plx +
                                          " does not seem to contain the same spike data as\n" +
                                          index + "\n"))
            << run.Err;
        EXPECT_EQ(testkit::LastLine(run.Err),
                  "brindle-cli: 0 done, 0 skipped, 1 failed; failed " + plx +
                      " (11 spikes in the PLX file, 12 Snip records in the "
                      "index)");
        fs::remove_all(tank); // a name the temporary folder cannot turn into text
    }
}

TEST(BrindleCli, ADryRunReportsTheCountsAndWhatWouldBeWrittenAndChangesNothing) {
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);

    const ProgramRun run = BrindleCli({"--dry-run", S(tank.Plx)});

    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
    const std::string index = S(tank.Index);
    // The dry run prints the counts: 12 spikes, and 27 records of which 12 are Snip.
    EXPECT_TRUE(Contains(run.Out, S(tank.Plx) + ": 12 spikes\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, index + ": 27 records, 12 Snip records\n")) << run.Out;
    // Only the start of the new index's name is checked; its suffix after ".fixed-" is not.
    EXPECT_TRUE(Contains(run.Out, "would write 27 records to a new index " + index + ".fixed-"))
        << run.Out;
    EXPECT_TRUE(Contains(run.Out, "would keep the index as " + index + ".orig")) << run.Out;
}

TEST(BrindleCli, ALinkedIndexIsChangedWhereItPointsAndTheRunSaysWhere) {
    SortedTank tank;
    // The real index is moved to the tank root, outside the block folder.
    const wxString target = tank.Root / "Rat1_Block-3.tsq";
    ASSERT_TRUE(wxRenameFile(tank.Index, target));
    // A symbolic link now sits at the index's usual path.
    ASSERT_EQ(symlink(target.fn_str(), tank.Index.fn_str()), 0);

    const ProgramRun run = BrindleCli({S(tank.Plx)});

    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "brindle-cli: " + S(tank.Plx) + ": " + S(tank.Index) +
                                      " is a symbolic link: the file changed is " + S(target) +
                                      ", the file it points to, and its backups lie beside it\n"))
        << run.Err;
    // The target itself is changed, and its .orig backup lies beside it.
    EXPECT_EQ(ReadFileBytes(target), tank.NewIndex);
    EXPECT_EQ(ReadFileBytes(target + ".orig"), tank.OldIndex);
}

TEST(BrindleCli, AskedToStopItFinishesTheFileAtHandLeavesNothingBehindAndSumsUp) {
    const testkit::TankBuilder block = BigBlock();
    const testkit::PlxFile sorted = copiertest::SortedPlxFor(block, {1, 2, 3});
    std::mt19937 random(917);
    std::uniform_int_distribution<useconds_t> offset(0, 30000);
    // Over nine rounds, each of the three signals is sent three times.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int round = 0; round < 9; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SortedTank tank(block, sorted);
        const int signal = signals[round % 3];

        // The same PLX file is given twice, so the block is done twice in a row.
        BackgroundRun run({S(tank.Plx), S(tank.Plx)}, tank.Root / "run.err");
        usleep(offset(random));
        run.Signal(signal);
        // The raw status is needed to tell an end by the signal from an exit.
        const int status = run.WaitStatus();

        // Ended by the signal once the first file was done, or done with both before it came.
        const bool stopped = WIFSIGNALED(status) && WTERMSIG(status) == signal;
        EXPECT_TRUE(stopped || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        const std::string err = run.Err();
        // Whenever it came, the run summed up what it had done (the signal may come after the
        // last file, or before the first began).
        if (Contains(err, "File 1 out of 2")) {
            const std::string interrupted = "brindle-cli: 1 done, 1 skipped, 0 failed; skipped " +
                                            S(tank.Plx) + " (not tried after an interruption)";
            const std::string whole = "brindle-cli: 2 done, 0 skipped, 0 failed";
            EXPECT_TRUE(testkit::LastLine(err) == whole ||
                        (stopped && testkit::LastLine(err) == interrupted))
                << err;
        }
        const auto index = ReadFileBytes(tank.Index);
        // The index is always whole: the old one or the new one, never a mix.
        EXPECT_TRUE(index == tank.OldIndex || index == tank.NewIndex);
        std::set<wxString> names = NamesIn(tank.BlockFolder);
        names.erase("Rat1_Block-3.tsq.orig");
        names.erase("Rat1_Block-3.tsq.backup");
        // Besides the two backups, no file is left in the block folder.
        EXPECT_EQ(names, (std::set<wxString>{"Rat1_Block-3.tev", "Rat1_Block-3.tsq"}));
    }
}

TEST(BrindleCli, ASortNameThatIsNoFolderNameIsAUsageErrorThatSaysWhy) {
    const struct {
        std::vector<std::string> Arguments;
        const char* Says;
    } cases[] = {
        {{"--sort-file"}, "--sort-file needs a value"},
        {{"--sort-file", "", "a.plx"}, "a sort needs a name"},
        {{"--sort-file=", "a.plx"}, "a sort needs a name"},
        {{"--sort-file", "..", "a.plx"}, "\"..\" names a folder that is already there"},
        {{"--sort-file", "a/b", "a.plx"}, "which separate folders"},
        {{"--restore", "--sort-file=x\\y", "a.plx"}, "which separate folders"},
    };
    for (const auto& c : cases) {
        const ProgramRun wrong = BrindleCli(c.Arguments);
        EXPECT_EQ(wrong.ExitStatus, 2) << c.Says;
        EXPECT_TRUE(Contains(wrong.Err, c.Says)) << wrong.Err;
    }
}

TEST(BrindleCli, SortFilesAreWrittenBesideTheBlockRefusedWithTheReasonAndUndone) {
    const testkit::TankBuilder block = copiertest::SingleStoreBlock();
    SortedTank tank(block, copiertest::SortedPlxFor(block, {1, 2}));
    // The path where a sort named PLX is written for this tank.
    const std::string sortFile = S(copiertest::SortFileOf(tank, "PLX"));

    const ProgramRun dry = BrindleCli({"--dry-run", "--sort-file", "PLX", S(tank.Plx)});
    EXPECT_EQ(dry.ExitStatus, 0) << dry.Err;
    // Of 9 records, 3 Snip records change unit, and the dry run creates no sort folder.
    EXPECT_TRUE(Contains(dry.Out, "would write the codes of 9 records to " + sortFile +
                                      " (3 Snip "
                                      "records get another unit)"))
        << dry.Out;
    EXPECT_FALSE(copiertest::Exists(tank.BlockFolder + "/sort"));

    ASSERT_EQ(BrindleCli({"--sort-file", "PLX", S(tank.Plx)}).ExitStatus, 0);
    const auto first = ReadFileBytes(sortFile);
    EXPECT_EQ(first.size(), 1024u + 7u);
    // A sort-file run writes the sort file and leaves the index as it was.
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);

    // A sort that moved a spike cannot be said; the sort file stays as it was.
    testkit::PlxFile moved = copiertest::SortedPlxFor(block, {3});
    // The channel of the first spike block is set to 7, which a sort file cannot hold.
    const_cast<testkit::PlxBlock*>(moved.SpikeBlocks()[0])->Header.Channel = 7;
    moved.Save(tank.Plx);
    const ProgramRun refused = BrindleCli({"--sort-file=PLX", S(tank.Plx)});
    EXPECT_EQ(refused.ExitStatus, 1);
    EXPECT_TRUE(Contains(refused.Err, "1 spike was moved to another channel")) << refused.Err;
    EXPECT_EQ(testkit::LastLine(refused.Err),
              "brindle-cli: 0 done, 0 skipped, 1 failed; failed " + S(tank.Plx) +
                  " (1 spike was moved to another channel by the sorter, and a sort file holds "
                  "units alone, never a channel)");
    // A refused run leaves the sort file as it was.
    EXPECT_EQ(ReadFileBytes(sortFile), first);

    copiertest::SortedPlxFor(block, {3}).Save(tank.Plx);
    ASSERT_EQ(BrindleCli({"--sort-file", "PLX", S(tank.Plx)}).ExitStatus, 0);
    // The previous sort file is kept as .backup when a new one replaces it.
    EXPECT_EQ(ReadFileBytes(sortFile + ".backup"), first);
    const auto later = ReadFileBytes(sortFile);

    // The undo by the block folder: the index is not what it puts back, and the later sort is
    // kept as the backup in its turn.
    const ProgramRun undo = BrindleCli({"--restore", "--sort-file", "PLX", "Block-3"}, tank.Tank);
    EXPECT_EQ(undo.ExitStatus, 0) << undo.Err;
    EXPECT_EQ(undo.Out, "Block-3: put " + sortFile + ".backup back as " + sortFile +
                            "; the sort file it replaced is kept as " + sortFile + ".backup\n");
    EXPECT_EQ(ReadFileBytes(sortFile), first);
    EXPECT_EQ(ReadFileBytes(sortFile + ".backup"), later);
    // The undo does not touch the index, so no .backup of the index appears.
    EXPECT_FALSE(copiertest::Exists(tank.Index + ".backup"));

    // With no backup of the name, there is nothing to put back, and the sort file stays.
    ASSERT_TRUE(wxRemoveFile(sortFile + ".backup"));
    // With its .backup removed, the undo has nothing to swap in, fails with status 1, and keeps
    // the sort file.
    const ProgramRun again = BrindleCli({"--restore", "--sort-file", "PLX", S(tank.Plx)});
    EXPECT_EQ(again.ExitStatus, 1);
    EXPECT_TRUE(Contains(again.Err, "no sort file of this name has been replaced")) << again.Err;
    EXPECT_EQ(ReadFileBytes(sortFile), first);
}

#endif
