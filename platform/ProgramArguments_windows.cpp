#include "platform/ProgramArguments.h"

#include <cstdlib>

#include <windows.h>

#include <shellapi.h>

namespace {
std::string Utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return std::string();
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(static_cast<size_t>(size) - 1);
    return bytes;
}
} // namespace

ProgramArguments::ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide) {
        for (int i = 0; i < count; ++i) {
            m_arguments.push_back(Utf8(wide[i]));
        }
        ::LocalFree(wide);
    } else {
        m_arguments.assign(argv, argv + argc);
    }
    for (std::string& argument : m_arguments) {
        m_pointers.push_back(argument.data());
    }
    m_pointers.push_back(nullptr);
}

namespace {
UINT g_consoleCodePage = 0;
void RestoreConsoleCodePage() {
    ::SetConsoleOutputCP(g_consoleCodePage);
}
} // namespace

void UseUtf8Console() {
    // The console the tool shares with its shell gets its own code page back at the end.
    g_consoleCodePage = ::GetConsoleOutputCP();
    if (g_consoleCodePage != 0 && g_consoleCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(RestoreConsoleCodePage);
    }
}
