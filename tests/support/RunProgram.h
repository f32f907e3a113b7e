#pragma once

#include <map>
#include <string>
#include <vector>

namespace testkit {

// What a finished program left behind.
struct ProgramRun {
    int ExitStatus = -1; // -1 when it did not end normally (also when stopped by its timeout)
    std::string Out;
    std::string Err;
};

struct RunOptions {
    std::string WorkingFolder;                      // empty: the test's own
    std::map<std::string, std::string> Environment; // set on top of the test's own
    bool AsUnprivilegedUser = false;                // as "nobody" (uid and gid 65534) when root
    unsigned TimeoutSeconds = 0;                    // stopped after this long; 0: never
};

// Exit status of a child that could not become "nobody", or could not start its program.
constexpr int kCannotDropPrivileges = 125;
constexpr int kCannotStartProgram = 127;

// Runs a program (argument bytes as given) and collects its exit status and both output streams.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder);

// The last line of what a program printed (on stderr: the tools' summary), without its newline.
inline std::string LastLine(const std::string& text) {
    const size_t end = text.empty() || text.back() != '\n' ? text.size() : text.size() - 1;
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// Turns the calling process into the user "nobody" for good; false when it cannot.
bool DropPrivilegesToNobody();

} // namespace testkit
