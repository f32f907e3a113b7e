#include "platform/ProgramArguments.h"

ProgramArguments::ProgramArguments(int argc, char** argv) : m_arguments(argv, argv + argc) {
    for (std::string& argument : m_arguments) {
        m_pointers.push_back(argument.data());
    }
    m_pointers.push_back(nullptr);
}

void UseUtf8Console() {}
