/*
 * Runs a program as a child process with fork and execv, optionally in another working folder, and
 * returns its exit status and everything it wrote to stdout and stderr. Output goes to two
 * temporary files rather than pipes, so the parent can simply wait for the child and then read
 * each file whole. The files are removed when RunProgram returns.
 */
#include "RunProgram.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file for one output stream, removed when done.
struct CaptureFile {
    std::string Path;
    int Descriptor;
    CaptureFile() {
        // mkstemp replaces the six X characters in place and opens the file, returning -1 on
        // failure.
        char name[] = "/tmp/make_demo_tank_test_XXXXXX";
        Descriptor = mkstemp(name);
        Path = name;
    }
    ~CaptureFile() {
        if (Descriptor >= 0) {
            close(Descriptor);
        }
        unlink(Path.c_str());
    }
};

} // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder) {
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

    // Flushes stdio buffers so output the parent has buffered is not written a second time by the
    // child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if ((!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) ||
            dup2(out.Descriptor, STDOUT_FILENO) < 0 || dup2(err.Descriptor, STDERR_FILENO) < 0) {
            // _exit keeps the child from running the parent's exit handlers or returning into its
            // code; status 127 reports a failed setup or exec.
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        run.Err = "cannot run " + program;
        return run;
    }
    // A child ended by a signal reports -1.
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadWholeFile(out.Path);
    run.Err = ReadWholeFile(err.Path);
    return run;
}
