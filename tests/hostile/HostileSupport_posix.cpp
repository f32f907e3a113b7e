/*
 * Gives the hostile tests their POSIX helpers: child processes that run a function and pass its
 * string back, own mounts over a folder, and a filler that leaves a disk nearly full. InChild is
 * the shared path for AsUnprivilegedUser and WithinSeconds: a pipe, a fork, the child running the
 * work and writing its answer, and the parent reading to end of file before it waits for the exit
 * status. Any failure in that chain, whether fork, privileges, signal, short write or exception,
 * gives nothing rather than a partial answer.
 */
#include "HostileSupport.h"

#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/log.h>

namespace hostile {

namespace fs = std::filesystem;

namespace {
// Reads until end of file or an error; a failing read ends the text early and is not reported.
std::string ReadAll(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

} // namespace

namespace {
// Runs the function in a child process, as "nobody" when asked, stopped after the timeout.
std::optional<std::string> InChild(const std::function<std::string()>& work, bool asNobody,
                                   unsigned timeoutSeconds) {
    int channel[2];
    if (pipe(channel) != 0) {
        return std::nullopt;
    }
    // Flushing stdio before the fork keeps text buffered in this process from being written twice,
    // once by each process.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (asNobody && !testkit::DropPrivilegesToNobody()) {
            _exit(testkit::kCannotDropPrivileges);
        }
        // A timeout of 0 sets no alarm; otherwise SIGALRM kills the child, so WIFEXITED is false
        // and the parent returns nothing.
        alarm(timeoutSeconds);
        // The child must never return into the test program: it would run the other tests.
        try {
            const std::string answer = work();
            // A short write exits with 1 so that a cut answer is never taken for the whole one.
            const ssize_t written = write(channel[1], answer.data(), answer.size());
            _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    // The parent must close its write end, or ReadAll would never see end of file and would wait
    // forever.
    close(channel[1]);
    const std::string answer = ReadAll(channel[0]);
    close(channel[0]);
    int status = 0;
    // A failed fork also lands here, after the read has found end of file at once.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return answer;
}
} // namespace

std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>& work) {
    // When not root, the work runs in this process, with no child and no timeout.
    if (geteuid() != 0) {
        return work();
    }
    return InChild(work, true, 0);
}

std::optional<std::string> WithinSeconds(unsigned seconds,
                                         const std::function<std::string()>& work) {
    return InChild(work, false, seconds);
}

std::optional<std::string> UnprivilegedCannotRun(const std::string& program) {
    // The test runs as nobody, so access checks that user's execute right along the whole path.
    const auto answer = AsUnprivilegedUser([&] {
        return access(program.c_str(), X_OK) == 0 ? std::string("yes") : std::string("no");
    });
    if (!answer) {
        return "the tests cannot drop their privileges here";
    }
    if (*answer != "yes") {
        return "the user nobody cannot run " + program + " (a folder above it is closed)";
    }
    return std::nullopt;
}

void OpenForOthers(const wxString& folder) {
    fs::path path = fs::path(std::string(folder.fn_str()));
    // The root itself is left alone; a folder that stat cannot see is skipped, and chmod errors
    // are ignored.
    for (; !path.empty() && path != path.root_path(); path = path.parent_path()) {
        struct stat status;
        if (stat(path.c_str(), &status) == 0) {
            chmod(path.c_str(), status.st_mode | S_IXOTH | S_IROTH);
        }
    }
}

SmallFileSystem::SmallFileSystem(const wxString& folder, const std::string& size)
    : m_folder(folder.fn_str()) {
    // mode=0755 keeps the mount's top folder passable for an unprivileged child.
    const std::string options = "size=" + size + ",mode=0755";
    m_mounted = mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (m_mounted) {
        // MNT_DETACH detaches the mount even while a file inside is still open.
        umount2(m_folder.c_str(), MNT_DETACH);
    }
}

bool SmallFileSystem::MakeReadOnly() {
    return mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallFileSystem::FillLeaving(const wxString& path, size_t spare) {
    wxLogNull quiet;
    wxFile filler;
    if (!filler.Create(path, true)) {
        return;
    }
    const std::vector<unsigned char> page(4096, 0x55);
    size_t written = 0;
    while (filler.Write(page.data(), page.size()) == page.size()) {
        written += page.size();
    }
    filler.Close();
    // For example, 100 full pages (409600 bytes) with spare 8192 keep 401408 bytes; a spare larger
    // than what was written empties the file.
    if (truncate(path.fn_str(), static_cast<off_t>(written > spare ? written - spare : 0)) != 0) {
        std::perror("truncate");
    }
}

} // namespace hostile
