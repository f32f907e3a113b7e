#pragma once

#include <string>
#include <vector>

// The command line as the tools read it: every argument as bytes, a file name in the encoding
// the file name conversion expects. On Windows main's own argv is in the ANSI code page, which
// cannot hold every name, so the arguments are taken from the wide command line as UTF-8 there.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);

    int Count() const { return static_cast<int>(m_pointers.size()) - 1; }
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers; // argv-style, ending with a null pointer
};

// Makes the standard streams carry UTF-8 text, as the tools write it; nothing to do where they
// always do.
void UseUtf8Console();
