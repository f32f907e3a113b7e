// A library preloaded (LD_PRELOAD) into the command-line tools by the system call walk
// (tests/syscalls). It counts the file calls a program makes on paths under one folder, and on
// descriptors it saw opened there, and makes one of them fail as a failing disk would.
//
//   VORLEND_FAIL_UNDER=folder  only calls on this folder and what lies under it count
//   VORLEND_FAIL_CALL=n        the n-th counted call fails (counting from 1; 0 or unset: none)
//   VORLEND_FAIL_ERRNO=e       the error it fails with (a number; default EIO)
//   VORLEND_FAIL_LOOKUPS=1     look-ups count too: stat, lstat, fstat, access, opendir (without
//                              it they pass uncounted)
//   VORLEND_CALL_LOG=path      one line for each counted call: "<n> <call> <kind> <path>", kind
//                              "w" for a descriptor open for writing, "r" for one open only for
//                              reading, "-" for a call on a path; " FAILED" ends the failed one
//
// Calls on other paths (the loader's, the toolkit's start-up, stderr) pass untouched and
// uncounted, so that the count of a run depends only on what the program does with the folder.
// The shim's own files are opened and written by raw system calls, which it does not see.

// The checked forms of open() would stand in the way of the hooks below.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kMaxDescriptors = 4096;
constexpr size_t kMaxPath = 4096;

struct Watched {
    bool Tracked = false;
    bool Writable = false;
    char Path[kMaxPath] = {};
};

struct Settings {
    char Folder[kMaxPath] = {};
    size_t FolderLength = 0;
    unsigned long FailingCall = 0;
    int Error = EIO;
    int Log = -1;
    bool Lookups = false;
};

Settings g_settings;
Watched g_descriptors[kMaxDescriptors];
unsigned long g_calls = 0;
std::recursive_mutex g_lock;

// Writes the whole text to the log, past every hook.
void LogLine(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0 && g_settings.Log >= 0) {
        const long written = syscall(SYS_write, g_settings.Log, text, left);
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

__attribute__((constructor)) void ReadSettings() {
    const char* folder = std::getenv("VORLEND_FAIL_UNDER");
    if (folder && folder[0] == '/' && std::strlen(folder) < kMaxPath) {
        std::strcpy(g_settings.Folder, folder);
        g_settings.FolderLength = std::strlen(folder);
        while (g_settings.FolderLength > 1 &&
               g_settings.Folder[g_settings.FolderLength - 1] == '/') {
            g_settings.Folder[--g_settings.FolderLength] = '\0';
        }
    }
    if (const char* call = std::getenv("VORLEND_FAIL_CALL")) {
        g_settings.FailingCall = std::strtoul(call, nullptr, 10);
    }
    if (const char* error = std::getenv("VORLEND_FAIL_ERRNO")) {
        g_settings.Error = std::atoi(error);
    }
    if (const char* lookups = std::getenv("VORLEND_FAIL_LOOKUPS")) {
        g_settings.Lookups = std::strcmp(lookups, "1") == 0;
    }
    if (const char* log = std::getenv("VORLEND_CALL_LOG")) {
        g_settings.Log = static_cast<int>(
            syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    }
}

// The absolute form of a path given to a call (relative to the working folder or to a descriptor);
// false when it cannot be told.
bool Absolute(int folderDescriptor, const char* path, char* absolute) {
    if (!path) {
        return false;
    }
    if (path[0] == '/') {
        return std::snprintf(absolute, kMaxPath, "%s", path) < static_cast<int>(kMaxPath);
    }
    const char* base = nullptr;
    char workingFolder[kMaxPath];
    if (folderDescriptor == AT_FDCWD) {
        if (syscall(SYS_getcwd, workingFolder, sizeof workingFolder) < 0) {
            return false;
        }
        base = workingFolder;
    } else if (folderDescriptor >= 0 && folderDescriptor < kMaxDescriptors &&
               g_descriptors[folderDescriptor].Tracked) {
        base = g_descriptors[folderDescriptor].Path;
    } else {
        return false;
    }
    return std::snprintf(absolute, kMaxPath, "%s/%s", base, path) < static_cast<int>(kMaxPath);
}

bool UnderFolder(const char* absolute) {
    const size_t length = g_settings.FolderLength;
    return length > 0 && std::strncmp(absolute, g_settings.Folder, length) == 0 &&
           (absolute[length] == '\0' || absolute[length] == '/');
}

// Counts a call that concerns the folder; true when this one is to fail (errno is then set).
bool CountAndFail(const char* call, char kind, const char* path) {
    const unsigned long number = ++g_calls;
    const bool fail = number == g_settings.FailingCall;
    char line[kMaxPath + 128];
    std::snprintf(line, sizeof line, "%lu %s %c %s%s\n", number, call, kind, path,
                  fail ? " FAILED" : "");
    LogLine(line);
    return fail;
}

// A call on a path: counted when the path lies under the folder.
bool PathCallFails(const char* call, int folderDescriptor, const char* path) {
    char absolute[kMaxPath];
    if (!Absolute(folderDescriptor, path, absolute) || !UnderFolder(absolute)) {
        return false;
    }
    return CountAndFail(call, '-', absolute);
}

// A call on a descriptor: counted when it was opened under the folder.
bool DescriptorCallFails(const char* call, int descriptor) {
    if (descriptor < 0 || descriptor >= kMaxDescriptors || !g_descriptors[descriptor].Tracked) {
        return false;
    }
    const Watched& watched = g_descriptors[descriptor];
    return CountAndFail(call, watched.Writable ? 'w' : 'r', watched.Path);
}

void Track(int descriptor, const char* absolute, bool writable) {
    if (descriptor < 0 || descriptor >= kMaxDescriptors) {
        return;
    }
    Watched& watched = g_descriptors[descriptor];
    watched.Tracked = true;
    watched.Writable = writable;
    std::snprintf(watched.Path, kMaxPath, "%s", absolute);
}

void Forget(int descriptor) {
    if (descriptor >= 0 && descriptor < kMaxDescriptors) {
        g_descriptors[descriptor].Tracked = false;
    }
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Failed() {
    errno = g_settings.Error;
    return -1;
}

bool CreatesFile(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

using OpenAtCall = int (*)(int, const char*, int, ...);

int OpenAt(const char* call, int folder, const char* path, int flags, mode_t mode) {
    static const OpenAtCall openAt = Next<OpenAtCall>("openat");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    char absolute[kMaxPath];
    const bool watched = Absolute(folder, path, absolute) && UnderFolder(absolute);
    if (watched && CountAndFail(call, '-', absolute)) {
        return Failed();
    }
    const int descriptor = openAt(folder, path, flags, mode);
    if (watched && descriptor >= 0) {
        Track(descriptor, absolute, (flags & O_ACCMODE) != O_RDONLY);
    }
    return descriptor;
}

mode_t ModeArgument(int flags, va_list arguments) {
    return CreatesFile(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// The calls on a path that take nothing else of interest: counted, and failed when their turn
// comes, else passed on.
#define PATH_CALL(name, result, parameters, pathArgument, arguments)                               \
    extern "C" result name parameters {                                                            \
        using Call = result(*) parameters;                                                         \
        static const Call next = Next<Call>(#name);                                                \
        const std::lock_guard<std::recursive_mutex> hold(g_lock);                                  \
        if (PathCallFails(#name, AT_FDCWD, pathArgument)) {                                        \
            return Failed();                                                                       \
        }                                                                                          \
        return next arguments;                                                                     \
    }

#define PATH_AT_CALL(name, result, parameters, folderArgument, pathArgument, arguments)            \
    extern "C" result name parameters {                                                            \
        using Call = result(*) parameters;                                                         \
        static const Call next = Next<Call>(#name);                                                \
        const std::lock_guard<std::recursive_mutex> hold(g_lock);                                  \
        if (PathCallFails(#name, folderArgument, pathArgument)) {                                  \
            return Failed();                                                                       \
        }                                                                                          \
        return next arguments;                                                                     \
    }

#define DESCRIPTOR_CALL(name, result, parameters, descriptorArgument, arguments)                   \
    extern "C" result name parameters {                                                            \
        using Call = result(*) parameters;                                                         \
        static const Call next = Next<Call>(#name);                                                \
        const std::lock_guard<std::recursive_mutex> hold(g_lock);                                  \
        if (DescriptorCallFails(#name, descriptorArgument)) {                                      \
            return Failed();                                                                       \
        }                                                                                          \
        return next arguments;                                                                     \
    }

// Look-ups: counted only when asked for.
#define LOOKUP_PATH_CALL(name, result, parameters, folderArgument, pathArgument, arguments)        \
    extern "C" result name parameters {                                                            \
        using Call = result(*) parameters;                                                         \
        static const Call next = Next<Call>(#name);                                                \
        const std::lock_guard<std::recursive_mutex> hold(g_lock);                                  \
        if (g_settings.Lookups && PathCallFails(#name, folderArgument, pathArgument)) {            \
            return Failed();                                                                       \
        }                                                                                          \
        return next arguments;                                                                     \
    }

#define LOOKUP_DESCRIPTOR_CALL(name, result, parameters, descriptorArgument, arguments)            \
    extern "C" result name parameters {                                                            \
        using Call = result(*) parameters;                                                         \
        static const Call next = Next<Call>(#name);                                                \
        const std::lock_guard<std::recursive_mutex> hold(g_lock);                                  \
        if (g_settings.Lookups && DescriptorCallFails(#name, descriptorArgument)) {                \
            return Failed();                                                                       \
        }                                                                                          \
        return next arguments;                                                                     \
    }

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAt("open", AT_FDCWD, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAt("open", AT_FDCWD, path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAt("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAt("openat", folder, path, flags, mode);
}

// A failed close still lets go of the descriptor, as Linux's close does.
extern "C" int close(int descriptor) {
    using Call = int (*)(int);
    static const Call next = Next<Call>("close");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    const bool fail = DescriptorCallFails("close", descriptor);
    Forget(descriptor);
    const int closed = next(descriptor);
    return fail ? Failed() : closed;
}

// fcntl: counted on watched descriptors; a duplicate of one is watched too.
extern "C" int fcntl(int descriptor, int command, ...) {
    using Call = int (*)(int, int, ...);
    static const Call next = Next<Call>("fcntl");
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (DescriptorCallFails("fcntl", descriptor)) {
        return Failed();
    }
    const int result = next(descriptor, command, argument);
    if (result >= 0 && (command == F_DUPFD || command == F_DUPFD_CLOEXEC) &&
        descriptor < kMaxDescriptors && g_descriptors[descriptor].Tracked) {
        const Watched original = g_descriptors[descriptor];
        Track(result, original.Path, original.Writable);
    }
    return result;
}

extern "C" int fcntl64(int descriptor, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntl(descriptor, command, argument);
}

DESCRIPTOR_CALL(read, ssize_t, (int fd, void* data, size_t count), fd, (fd, data, count))
DESCRIPTOR_CALL(write, ssize_t, (int fd, const void* data, size_t count), fd, (fd, data, count))
DESCRIPTOR_CALL(pread, ssize_t, (int fd, void* data, size_t count, off_t at), fd,
                (fd, data, count, at))
DESCRIPTOR_CALL(pread64, ssize_t, (int fd, void* data, size_t count, off_t at), fd,
                (fd, data, count, at))
DESCRIPTOR_CALL(pwrite, ssize_t, (int fd, const void* data, size_t count, off_t at), fd,
                (fd, data, count, at))
DESCRIPTOR_CALL(pwrite64, ssize_t, (int fd, const void* data, size_t count, off_t at), fd,
                (fd, data, count, at))
DESCRIPTOR_CALL(lseek, off_t, (int fd, off_t offset, int whence), fd, (fd, offset, whence))
DESCRIPTOR_CALL(lseek64, off_t, (int fd, off_t offset, int whence), fd, (fd, offset, whence))
DESCRIPTOR_CALL(fsync, int, (int fd), fd, (fd))
DESCRIPTOR_CALL(fdatasync, int, (int fd), fd, (fd))
DESCRIPTOR_CALL(fchown, int, (int fd, uid_t owner, gid_t group), fd, (fd, owner, group))
DESCRIPTOR_CALL(fchmod, int, (int fd, mode_t mode), fd, (fd, mode))
// The function has the name of fcntl's lock record, which it hides by being defined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
DESCRIPTOR_CALL(flock, int, (int fd, int operation), fd, (fd, operation))
#pragma GCC diagnostic pop
LOOKUP_DESCRIPTOR_CALL(fstat, int, (int fd, struct stat* status), fd, (fd, status))
LOOKUP_DESCRIPTOR_CALL(fstat64, int, (int fd, struct stat64* status), fd, (fd, status))
LOOKUP_PATH_CALL(stat, int, (const char* path, struct stat* status), AT_FDCWD, path, (path, status))
LOOKUP_PATH_CALL(stat64, int, (const char* path, struct stat64* status), AT_FDCWD, path,
                 (path, status))
LOOKUP_PATH_CALL(lstat, int, (const char* path, struct stat* status), AT_FDCWD, path,
                 (path, status))
LOOKUP_PATH_CALL(lstat64, int, (const char* path, struct stat64* status), AT_FDCWD, path,
                 (path, status))
LOOKUP_PATH_CALL(access, int, (const char* path, int mode), AT_FDCWD, path, (path, mode))
LOOKUP_PATH_CALL(fstatat, int, (int folder, const char* path, struct stat* status, int flags),
                 folder, path, (folder, path, status, flags))
LOOKUP_PATH_CALL(fstatat64, int, (int folder, const char* path, struct stat64* status, int flags),
                 folder, path, (folder, path, status, flags))

PATH_CALL(unlink, int, (const char* path), path, (path))
PATH_CALL(mkdir, int, (const char* path, mode_t mode), path, (path, mode))
PATH_CALL(rmdir, int, (const char* path), path, (path))
PATH_AT_CALL(unlinkat, int, (int folder, const char* path, int flags), folder, path,
             (folder, path, flags))
PATH_AT_CALL(mkdirat, int, (int folder, const char* path, mode_t mode), folder, path,
             (folder, path, mode))

extern "C" DIR* opendir(const char* path) {
    using Call = DIR* (*)(const char*);
    static const Call next = Next<Call>("opendir");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (g_settings.Lookups && PathCallFails("opendir", AT_FDCWD, path)) {
        errno = g_settings.Error;
        return nullptr;
    }
    return next(path);
}

// Calls on two paths: counted by the name they make or change (the second), or by the first when
// only that one lies under the folder.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) {
    using Call = int (*)(int, const char*, int, const char*, unsigned);
    static const Call next = Next<Call>("renameat2");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (PathCallFails("rename", toFolder, to)) {
        return Failed();
    }
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    using Call = int (*)(int, const char*, int, const char*);
    static const Call next = Next<Call>("renameat");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (PathCallFails("rename", toFolder, to)) {
        return Failed();
    }
    return next(fromFolder, from, toFolder, to);
}

extern "C" int rename(const char* from, const char* to) {
    using Call = int (*)(const char*, const char*);
    static const Call next = Next<Call>("rename");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (PathCallFails("rename", AT_FDCWD, to)) {
        return Failed();
    }
    return next(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    using Call = int (*)(int, const char*, int, const char*, int);
    static const Call next = Next<Call>("linkat");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (PathCallFails("link", toFolder, to)) {
        return Failed();
    }
    return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to) {
    using Call = int (*)(const char*, const char*);
    static const Call next = Next<Call>("link");
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (PathCallFails("link", AT_FDCWD, to)) {
        return Failed();
    }
    return next(from, to);
}
