#pragma once

#include <string>
#include <vector>

// What a finished program left behind.
struct ProgramRun {
    int ExitStatus = -1; // -1 when it did not end normally
    std::string Out;
    std::string Err;
};

// Runs the program with the arguments in the given working folder (empty: the current one) and
// collects its exit status and both output streams.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder = {});
