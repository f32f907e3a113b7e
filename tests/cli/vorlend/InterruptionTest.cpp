#ifdef _WIN32
#include <gtest/gtest.h>

TEST(Interruption, StopSignalsRemoveTheTemporaryFileAndEndTheRunAsTheSignalWould) {
    GTEST_SKIP() << "not on Windows: there are no signals to send; a console's Ctrl+C, Ctrl+Break "
                    "and close events remove the file through the console control handler";
}
#else
// vorlend-cli stopped while it writes a PLX file: by a signal it can handle, killed outright, and
// run twice on one block at once. Runs are caught while their temporary file exists by stopping
// them (SIGSTOP), so that each signal lands in the middle of the writing, every time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "RunProgram.h"
#include "TankBuilder.h"

namespace {

std::string Str(const wxString& text) {
    return text.ToStdString();
}

const std::vector<unsigned char> kOlderPlx = {'o', 'l', 'd', ' ', 'P', 'L', 'X'};

// vorlend-cli running on its own, its output thrown away, with the signals' default actions.
class RunningCli {
public:
    explicit RunningCli(const std::vector<std::string>& arguments) {
        std::vector<char*> argv{const_cast<char*>(VORLEND_CLI_PATH)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
                std::signal(signal, SIG_DFL);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~RunningCli() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // Stops the run once a temporary file appears in the folder that is not among `known`; that
    // file's name, or empty when the run ended first (or none appeared within a minute).
    std::string StopWhileWriting(const wxString& folder, const std::set<std::string>& known) {
        if (m_pid <= 0) {
            return {};
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : Partials(folder)) {
                if (known.count(name) == 0) {
                    kill(m_pid, SIGSTOP);
                    int status = 0;
                    waitpid(m_pid, &status, WUNTRACED);
                    if (!WIFSTOPPED(status)) {
                        m_ended = true;
                        return {};
                    }
                    return name;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return {};
    }

    // Never with a pid of 0 or below (a fork that failed), which would signal a whole group or
    // every process.
    void Signal(int signal) {
        if (m_pid > 0) {
            kill(m_pid, signal);
        }
    }

    // The wait status once it has ended, let go on if it was stopped; -1 when it never started.
    int Wait() {
        if (m_pid <= 0) {
            return -1;
        }
        kill(m_pid, SIGCONT);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_ended = true;
        return status;
    }

    // The temporary files of Block-1.plx in the folder.
    static std::set<std::string> Partials(const wxString& folder) {
        std::set<std::string> names;
        DIR* dir = opendir(folder.fn_str());
        while (dirent* entry = dir ? readdir(dir) : nullptr) {
            const std::string name = entry->d_name;
            if (name.rfind("Block-1.plx.partial-", 0) == 0) {
                names.insert(name);
            }
        }
        if (dir) {
            closedir(dir);
        }
        return names;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
};

// A demo block large enough that its conversion takes a while, and the PLX file that a
// conversion run without interference makes of it.
class Interruption : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::ProgramRun run = testkit::RunProgram(
            MAKE_DEMO_TANK_PATH, {"--out", Str(Tank), "--size", "100M", "--channels", "16"});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        run = testkit::RunProgram(VORLEND_CLI_PATH, {Str(Block)});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        Reference = testkit::ReadFileBytes(Plx);
        ASSERT_GT(Reference.size(), 1000000u);
        testkit::WriteFileBytes(Plx, kOlderPlx);
    }

    bool PlxIsWhole() const { return testkit::ReadFileBytes(Plx) == Reference; }

    testkit::TempFolder Root;
    const wxString Tank = Root / "Tank";
    const wxString Block = Tank + "/Block-1";
    const wxString Plx = Block + ".plx";
    std::vector<unsigned char> Reference;
};

} // namespace

TEST_F(Interruption, StopSignalsRemoveTheTemporaryFileAndEndTheRunAsTheSignalWould) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        RunningCli run({"--overwrite", Str(Block)});
        ASSERT_NE(run.StopWhileWriting(Tank, {}), "") << "the run ended before it was stopped";
        run.Signal(signal);
        const int status = run.Wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(RunningCli::Partials(Tank).empty());
        EXPECT_TRUE(testkit::ReadFileBytes(Plx) == kOlderPlx);
    }
}

TEST_F(Interruption, AFileLeftByAKilledRunGoesWithTheNextRunButOneBeingWrittenStays) {
    RunningCli writing({"--overwrite", Str(Block)});
    const std::string live = writing.StopWhileWriting(Tank, {});
    ASSERT_NE(live, "");

    RunningCli killed({"--overwrite", Str(Block)});
    const std::string leftover = killed.StopWhileWriting(Tank, {live});
    ASSERT_NE(leftover, "");
    killed.Signal(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(killed.Wait()));
    EXPECT_EQ(RunningCli::Partials(Tank), (std::set<std::string>{live, leftover}));

    const testkit::ProgramRun next =
        testkit::RunProgram(VORLEND_CLI_PATH, {"--overwrite", Str(Block)});
    EXPECT_EQ(next.ExitStatus, 0) << next.Err;
    EXPECT_NE(next.Err.find("vorlend-cli: removed " + Str(Tank) + "/" + leftover +
                            ", left by a conversion that was killed.\n"),
              std::string::npos)
        << next.Err;
    EXPECT_EQ(next.Err.find(live), std::string::npos) << next.Err;
    EXPECT_EQ(RunningCli::Partials(Tank), std::set<std::string>{live});
    EXPECT_TRUE(PlxIsWhole());

    // The run that was writing all along ends as if nothing had happened.
    const int status = writing.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(RunningCli::Partials(Tank).empty());
    EXPECT_TRUE(PlxIsWhole());
}
#endif
