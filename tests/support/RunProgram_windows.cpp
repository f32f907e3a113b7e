#include "RunProgram.h"

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>

namespace testkit {

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          size);
    return text;
}

// One argument as the program's CommandLineToArgvW gives it back: quoted, with the backslashes
// before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// The test's environment with the given names set on top, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& settings) {
    std::map<std::wstring, std::wstring> variables; // names compared as given
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring text = entry;
        const size_t equals = text.find(L'=', 1); // "=C:=C:\..." entries start with '='
        if (equals != std::wstring::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    ::FreeEnvironmentStringsW(block);
    for (const auto& [name, value] : settings) {
        variables[Wide(name)] = Wide(value);
    }
    std::wstring result;
    for (const auto& [name, value] : variables) {
        result += name + L"=" + value;
        result += L'\0';
    }
    result += L'\0';
    return result;
}

// An output file of a child process, removed at the end.
struct CaptureFile {
    std::wstring Path;
    HANDLE Handle = INVALID_HANDLE_VALUE;
    CaptureFile() {
        wchar_t folder[MAX_PATH + 1];
        wchar_t name[MAX_PATH + 1];
        if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
            ::GetTempFileNameW(folder, L"vrl", 0, name) == 0) {
            return;
        }
        Path = name;
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        Handle = ::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    }
    ~CaptureFile() {
        if (Handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(Handle);
        }
        if (!Path.empty()) {
            ::DeleteFileW(Path.c_str());
        }
    }
    // What the child wrote; its text-mode line ends read as the tests expect them.
    std::string Text() const {
        std::ifstream file(std::filesystem::path(Path), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        std::string text = bytes.str();
        std::string lines;
        lines.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                lines += text[i];
            }
        }
        return lines;
    }
};

} // namespace

bool DropPrivilegesToNobody() {
    return false; // there is no such user here
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    ProgramRun run;
    if (options.AsUnprivilegedUser) {
        run.ExitStatus = kCannotDropPrivileges;
        return run;
    }
    CaptureFile out, err;
    if (out.Handle == INVALID_HANDLE_VALUE || err.Handle == INVALID_HANDLE_VALUE) {
        run.Err = "cannot create capture files";
        return run;
    }
    std::wstring commandLine = Quoted(Wide(program));
    for (const std::string& argument : arguments) {
        commandLine += L" " + Quoted(Wide(argument));
    }
    std::wstring environment = EnvironmentBlock(options.Environment);
    const std::wstring folder = Wide(options.WorkingFolder);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.Handle;
    startup.hStdError = err.Handle;
    PROCESS_INFORMATION process{};
    // A busy machine under Wine now and then refuses a start that works a moment later.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started =
            ::CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                             folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
        if (!started) {
            error = ::GetLastError();
            ::Sleep(200);
        }
    }
    if (!started) {
        run.ExitStatus = kCannotStartProgram;
        run.Err = "cannot run " + program + " (system error " + std::to_string(error) + ")";
        return run;
    }
    ::CloseHandle(process.hThread);
    const DWORD wait = options.TimeoutSeconds ? options.TimeoutSeconds * 1000 : INFINITE;
    DWORD status = 0;
    if (::WaitForSingleObject(process.hProcess, wait) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        run.ExitStatus = -1;
    } else if (::GetExitCodeProcess(process.hProcess, &status)) {
        run.ExitStatus = static_cast<int>(status);
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(out.Handle);
    ::CloseHandle(err.Handle);
    out.Handle = err.Handle = INVALID_HANDLE_VALUE;
    run.Out = out.Text();
    run.Err = err.Text();
    return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder) {
    RunOptions options;
    options.WorkingFolder = workingFolder;
    return RunProgram(program, arguments, options);
}

} // namespace testkit
