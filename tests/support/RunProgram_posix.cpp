#include "RunProgram.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

namespace {
constexpr uid_t kNobody = 65534;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An output file of a child process, removed at the end.
struct CaptureFile {
    std::string Path;
    int Descriptor;
    CaptureFile() {
        char name[] = "/tmp/vorlend-run-XXXXXX";
        Descriptor = mkstemp(name);
        Path = name;
        if (Descriptor >= 0) {
            fchmod(Descriptor, 0666); // an unprivileged child writes it too
        }
    }
    ~CaptureFile() {
        if (Descriptor >= 0) {
            close(Descriptor);
        }
        unlink(Path.c_str());
    }
};
} // namespace

bool DropPrivilegesToNobody() {
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    ProgramRun run;
    CaptureFile out, err;
    if (out.Descriptor < 0 || err.Descriptor < 0) {
        run.Err = "cannot create capture files";
        return run;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : options.Environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (options.AsUnprivilegedUser && geteuid() == 0 && !DropPrivilegesToNobody()) {
            _exit(kCannotDropPrivileges);
        }
        alarm(options.TimeoutSeconds); // an alarm outlives the exec and ends the program
        if ((!options.WorkingFolder.empty() && chdir(options.WorkingFolder.c_str()) != 0) ||
            dup2(out.Descriptor, STDOUT_FILENO) < 0 || dup2(err.Descriptor, STDERR_FILENO) < 0) {
            _exit(kCannotStartProgram);
        }
        execv(program.c_str(), argv.data());
        _exit(kCannotStartProgram);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        run.Err = "cannot run " + program;
        return run;
    }
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadWholeFile(out.Path);
    run.Err = ReadWholeFile(err.Path);
    return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder) {
    RunOptions options;
    options.WorkingFolder = workingFolder;
    return RunProgram(program, arguments, options);
}

} // namespace testkit
