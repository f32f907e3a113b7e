// The command-line tools run on a small tank with a preloaded library (shim/FailNthCall.cpp) that
// fails one of their file calls: first a clean run counts the calls the program makes on the
// tank, then each is failed in turn, on a fresh tank each time. Whatever call fails, every file of
// the tank must be as it was or as the clean run left it (the index old or whole new, the PLX file
// the older one or whole, no file of the run's own left behind), and the run either fails with the
// system's reason in its message, or, for a call whose failure does no harm, ends as the clean run
// did. A failure of a call that carries data to the disk (a write, a flush, a rename, the flush of
// a folder before a rename in it) must never end in success.

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PlxFile.h"
#include "RunProgram.h"
#include "tests/engine/transfer/CopierFixture.h"

namespace fs = std::filesystem;
using copiertest::SortedTank;
using testkit::ProgramRun;

namespace {

// One file call the shim counted.
struct Call {
    std::string Name; // "write", "fsync", "rename", ...
    char Kind = '-';  // 'w' a descriptor open for writing, 'r' one open for reading, '-' a path
    std::string Path; // relative to the tank's root
    bool Failed = false;
};

// Everything under a folder: each path (relative to it) and what lies there, a file's bytes,
// "<folder>" or "-> target" for a symbolic link.
using Tree = std::map<std::string, std::string>;

Tree TreeOf(const fs::path& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[name] = "<folder>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

std::optional<std::string> StateOf(const Tree& tree, const std::string& name) {
    const auto found = tree.find(name);
    return found == tree.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::vector<Call> ReadCallLog(const std::string& log, const std::string& root) {
    std::vector<Call> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        unsigned long number = 0;
        Call call;
        fields >> number >> call.Name >> call.Kind;
        std::getline(fields >> std::ws, call.Path);
        const std::string failed = " FAILED";
        if (call.Path.size() >= failed.size() &&
            call.Path.compare(call.Path.size() - failed.size(), failed.size(), failed) == 0) {
            call.Failed = true;
            call.Path.resize(call.Path.size() - failed.size());
        }
        if (call.Path.compare(0, root.size(), root) == 0) {
            call.Path = "<tank>" + call.Path.substr(root.size());
        }
        calls.push_back(call);
    }
    return calls;
}

std::string Describe(size_t number, const Call& call, int error) {
    std::ostringstream text;
    text << "call " << number << " (" << call.Name << " on " << call.Path << ") failing with "
         << std::strerror(error);
    return text.str();
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A call whose failure can never leave the run's work done: it carries data to the disk, or
// makes a name point at it.
bool MustFailTheRun(const std::vector<Call>& calls, size_t index) {
    const Call& call = calls[index];
    const bool writes = call.Name == "write" || call.Name == "pwrite" || call.Name == "pwrite64";
    const bool flushes = call.Name == "fsync" || call.Name == "fdatasync";
    if (call.Kind == 'w' && (writes || flushes)) {
        return true;
    }
    if (call.Name == "rename") {
        return true;
    }
    // A folder's entries are flushed so that a rename after it in the folder cannot outlive
    // them; once the last rename is done, a failed flush leaves every name whole.
    if (flushes && call.Kind == 'r') {
        for (size_t later = index + 1; later < calls.size(); ++later) {
            if (calls[later].Name == "rename" && ParentOf(calls[later].Path) == call.Path) {
                return true;
            }
        }
    }
    return false;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A program's run on a tank made for it, with the shim failing one call (0: none).
struct ToolRun {
    ProgramRun Program;
    Tree Before;
    Tree After;
    std::vector<Call> Calls;
};

struct Scenario {
    const char* Name;
    const char* Program;
    // Makes the tank as the run finds it (earlier runs included) and gives the command line.
    std::function<std::unique_ptr<SortedTank>(std::vector<std::string>& arguments)> Arrange;
    const char* SuccessSummary; // how the last line of stderr starts after a run that did its work
};

ToolRun RunFailing(const Scenario& scenario, size_t failingCall, int error, bool lookups = false) {
    std::vector<std::string> arguments;
    const std::unique_ptr<SortedTank> tank = scenario.Arrange(arguments);
    const std::string root = tank->Root.Path().ToStdString();
    testkit::TempFolder logFolder; // outside the tank, where the shim does not look
    const std::string log = (logFolder / "calls.log").ToStdString();

    ToolRun run;
    run.Before = TreeOf(root);
    testkit::RunOptions options;
    options.Environment = {{"LD_PRELOAD", FAIL_NTH_CALL_PATH},
                           {"VORLEND_FAIL_UNDER", root},
                           {"VORLEND_FAIL_CALL", std::to_string(failingCall)},
                           {"VORLEND_FAIL_ERRNO", std::to_string(error)},
                           {"VORLEND_FAIL_LOOKUPS", lookups ? "1" : "0"},
                           {"VORLEND_CALL_LOG", log}};
    options.TimeoutSeconds = 60;
    run.Program = testkit::RunProgram(scenario.Program, arguments, options);
    run.After = TreeOf(root);
    run.Calls = ReadCallLog(log, root);
    return run;
}

std::string S(const wxString& text) {
    return text.ToStdString();
}

void RunBrindleCli(const std::vector<std::string>& arguments) {
    const ProgramRun run = testkit::RunProgram(BRINDLE_CLI_PATH, arguments, "/");
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
}

std::unique_ptr<SortedTank> SingleStoreTank() {
    return std::make_unique<SortedTank>(
        copiertest::SingleStoreBlock(),
        copiertest::SortedPlxFor(copiertest::SingleStoreBlock(), {1, 2, 3}));
}

const Scenario kScenarios[] = {
    {"vorlend-cli converting a block over an older PLX file", VORLEND_CLI_PATH,
     [](std::vector<std::string>& arguments) {
         auto tank = std::make_unique<SortedTank>();
         arguments = {"--overwrite", S(tank->BlockFolder)};
         return tank;
     },
     "vorlend-cli: 1 done"},
    {"brindle-cli writing units into the index", BRINDLE_CLI_PATH,
     [](std::vector<std::string>& arguments) {
         auto tank = std::make_unique<SortedTank>();
         arguments = {S(tank->Plx)};
         return tank;
     },
     "brindle-cli: 1 done"},
    {"brindle-cli writing units into an index changed before", BRINDLE_CLI_PATH,
     [](std::vector<std::string>& arguments) {
         auto tank = std::make_unique<SortedTank>();
         RunBrindleCli({S(tank->Plx)});
         copiertest::SortedPlxFor(copiertest::RecordedBlock(), {4, 5, 6}).Save(tank->Plx);
         arguments = {S(tank->Plx)};
         return tank;
     },
     "brindle-cli: 1 done"},
    {"brindle-cli --sort-file", BRINDLE_CLI_PATH,
     [](std::vector<std::string>& arguments) {
         auto tank = SingleStoreTank();
         arguments = {"--sort-file", "PLX", S(tank->Plx)};
         return tank;
     },
     "brindle-cli: 1 done"},
    {"brindle-cli --sort-file over an earlier sort file", BRINDLE_CLI_PATH,
     [](std::vector<std::string>& arguments) {
         auto tank = SingleStoreTank();
         RunBrindleCli({"--sort-file", "PLX", S(tank->Plx)});
         copiertest::SortedPlxFor(copiertest::SingleStoreBlock(), {4, 5, 6}).Save(tank->Plx);
         arguments = {"--sort-file", "PLX", S(tank->Plx)};
         return tank;
     },
     "brindle-cli: 1 done"},
    {"brindle-cli --restore --sort-file", BRINDLE_CLI_PATH,
     [](std::vector<std::string>& arguments) {
         auto tank = SingleStoreTank();
         RunBrindleCli({"--sort-file", "PLX", S(tank->Plx)});
         copiertest::SortedPlxFor(copiertest::SingleStoreBlock(), {4, 5, 6}).Save(tank->Plx);
         RunBrindleCli({"--sort-file", "PLX", S(tank->Plx)});
         arguments = {"--restore", "--sort-file", "PLX", S(tank->Plx)};
         return tank;
     },
     "brindle-cli: 1 done"},
    {"brindle-cli --restore", BRINDLE_CLI_PATH,
     [](std::vector<std::string>& arguments) {
         auto tank = std::make_unique<SortedTank>();
         RunBrindleCli({S(tank->Plx)});
         arguments = {"--restore", S(tank->Plx)};
         return tank;
     },
     "brindle-cli: 1 done"},
};

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Fails each call of a clean run in turn, on a fresh tank each time, and checks what is left.
void WalkEveryCall(const Scenario& scenario, bool lookups) {
    const ToolRun clean = RunFailing(scenario, 0, 0, lookups);
    ASSERT_EQ(clean.Program.ExitStatus, 0) << clean.Program.Err;
    ASSERT_FALSE(clean.Calls.empty()) << "the shim saw no call on the tank";
    ASSERT_TRUE(clean.Before != clean.After) << "the clean run changed nothing";

    for (size_t index = 0; index < clean.Calls.size(); ++index) {
        const Call& call = clean.Calls[index];
        std::vector<int> errors = {EIO};
        if (call.Name == "write" || call.Name == "pwrite" || call.Name == "pwrite64") {
            errors.push_back(ENOSPC);
        }
        for (const int error : errors) {
            SCOPED_TRACE(Describe(index + 1, call, error));
            const ToolRun run = RunFailing(scenario, index + 1, error, lookups);
            const ProgramRun& program = run.Program;
            const std::string reason = std::strerror(error);

            // The same run up to the failed call, so the call failed is the one named.
            ASSERT_GT(run.Calls.size(), index) << program.Err;
            ASSERT_EQ(run.Calls[index].Name, call.Name);
            ASSERT_TRUE(run.Calls[index].Failed);

            // The conversion goes on past data it cannot read, as past any failed check, and
            // warns of it (docs/hardening.md): the PLX file is whole, its samples there zero.
            const bool wentOnWithWarning = program.ExitStatus == 0 && run.After != clean.After &&
                                           Contains(program.Err, "warning: ") &&
                                           Contains(program.Err, reason);
            EXPECT_TRUE(program.ExitStatus >= 0 && program.ExitStatus <= 2)
                << "exit status " << program.ExitStatus << "\n"
                << program.Err;

            Tree names = run.Before;
            names.insert(clean.After.begin(), clean.After.end());
            names.insert(run.After.begin(), run.After.end());
            for (const auto& [name, ignored] : names) {
                const std::optional<std::string> now = StateOf(run.After, name);
                const std::optional<std::string> before = StateOf(run.Before, name);
                const std::optional<std::string> whole = StateOf(clean.After, name);
                if (wentOnWithWarning && before != whole) {
                    EXPECT_TRUE(now.has_value()) << name << " is missing\n" << program.Err;
                    continue;
                }
                EXPECT_TRUE(now == before || now == whole)
                    << name << " is " << (now ? "neither" : "missing, and was neither missing")
                    << " as it was before the run nor as a whole run leaves it\n"
                    << program.Err;
            }

            if (program.ExitStatus == 0) {
                EXPECT_FALSE(MustFailTheRun(clean.Calls, index))
                    << "the run ended in success although its data may not be on the disk\n"
                    << program.Err;
                EXPECT_TRUE(run.After == clean.After || wentOnWithWarning)
                    << "the run ended in success without the files of a whole run, unwarned\n"
                    << program.Err;
            } else {
                EXPECT_TRUE(Contains(program.Err, reason))
                    << "the message does not say what failed\n"
                    << program.Err;
                EXPECT_FALSE(StartsWith(testkit::LastLine(program.Err), scenario.SuccessSummary))
                    << "the summary tells of success\n"
                    << program.Err;
            }
        }
    }
}

// Test listings name the scenario, not its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.Name;
}

class SystemCallWalk : public testing::TestWithParam<Scenario> {};

TEST_P(SystemCallWalk, EveryFailedCallLeavesWholeFilesAndIsReported) {
    WalkEveryCall(GetParam(), false);
}

// The look-ups too (stat, lstat, fstat, access, opendir). Not run by default: a failed look-up is
// still taken for "nothing there" (KindOf), a length of 0 (Length) or a folder that is not a
// block, which misnames the failure and, for the first backup's name, can replace it; see
// docs/hardening.md. Run by hand with --gtest_also_run_disabled_tests.
TEST_P(SystemCallWalk, DISABLED_EveryFailedLookupLeavesWholeFilesAndIsReported) {
    WalkEveryCall(GetParam(), true);
}

// Look-ups of names a run reads or must not replace: a disk that cannot tell what lies there
// fails the run, which changes nothing and says why.
TEST(SystemCallFailures, ANameTheDiskCannotLookAtFailsTheRunAndChangesNothing) {
    const struct {
        const char* Name;
        const Scenario& Run;
        const char* Call; // the first call of this name on the path fails
        const char* Path;
        const char* Message;
    } cases[] = {
        {"the kind of the PLX file just opened", kScenarios[1], "fstat", "<tank>/Rat1/Block-3.plx",
         "(cannot open it: Input/output error)"},
        {"the backup name of the index as recorded", kScenarios[2], "lstat",
         "<tank>/Rat1/Block-3/Rat1_Block-3.tsq.orig", ". Nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ToolRun clean = RunFailing(c.Run, 0, 0, true);
        ASSERT_EQ(clean.Program.ExitStatus, 0) << clean.Program.Err;
        size_t failing = 0;
        for (size_t index = 0; index < clean.Calls.size() && failing == 0; ++index) {
            if (StartsWith(clean.Calls[index].Name, c.Call) && clean.Calls[index].Path == c.Path) {
                failing = index + 1;
            }
        }
        ASSERT_NE(failing, 0u) << "the run makes no such call";

        const ToolRun run = RunFailing(c.Run, failing, EIO, true);

        EXPECT_NE(run.Program.ExitStatus, 0) << run.Program.Err;
        EXPECT_TRUE(Contains(run.Program.Err, c.Message)) << run.Program.Err;
        EXPECT_FALSE(Contains(run.Program.Err, "not a file on a disk")) << run.Program.Err;
        EXPECT_TRUE(run.After == run.Before) << "the run changed the tank";
    }
}

std::string TestNameOf(const testing::TestParamInfo<Scenario>& scenario) {
    std::string name;
    for (const char* c = scenario.param.Name; *c; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(CommandLineTools, SystemCallWalk, testing::ValuesIn(kScenarios),
                         TestNameOf);

} // namespace
