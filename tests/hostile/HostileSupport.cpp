#include "HostileSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "PlxFile.h"
#include "converter/BlockScan.h"
#include "tank/BlockFolder.h"

namespace hostile {

namespace fs = std::filesystem;

namespace {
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

bool ProgressKeepsItsRule(const std::vector<int32_t>& shown) {
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] < 0 || shown[i] > 100 || (i > 0 && shown[i] <= shown[i - 1])) {
            return false;
        }
    }
    return true;
}

namespace {
// Runs the function in a child process, as "nobody" when asked, stopped after the timeout.
std::optional<std::string> InChild(const std::function<std::string()>& work, bool asNobody,
                                   unsigned timeoutSeconds) {
    int channel[2];
    if (pipe(channel) != 0) {
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (asNobody && !testkit::DropPrivilegesToNobody()) {
            _exit(testkit::kCannotDropPrivileges);
        }
        alarm(timeoutSeconds);
        // The child must never return into the test program: it would run the other tests.
        try {
            const std::string answer = work();
            const ssize_t written = write(channel[1], answer.data(), answer.size());
            _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    close(channel[1]);
    const std::string answer = ReadAll(channel[0]);
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return answer;
}
} // namespace

std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>& work) {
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
    for (; !path.empty() && path != path.root_path(); path = path.parent_path()) {
        struct stat status;
        if (stat(path.c_str(), &status) == 0) {
            chmod(path.c_str(), status.st_mode | S_IXOTH | S_IROTH);
        }
    }
}

SmallFileSystem::SmallFileSystem(const wxString& folder, const std::string& size)
    : m_folder(folder.fn_str()) {
    const std::string options = "size=" + size + ",mode=0755";
    m_mounted = mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (m_mounted) {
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
    if (truncate(path.fn_str(), static_cast<off_t>(written > spare ? written - spare : 0)) != 0) {
        std::perror("truncate");
    }
}

ConversionSettings DialogSettingsFor(const wxString& blockFolder) {
    ConversionSettings settings;
    settings.BlockPath = blockFolder;
    settings.TsqPath = FindFirstBlockFile(blockFolder, "*.tsq");
    settings.TevPath = FindFirstBlockFile(blockFolder, "*.tev");
    settings.PlxPath = PlxPathForBlock(blockFolder);
    std::map<uint32_t, StoreInfo> table;
    MergeBlockScan(ScanBlockIndex(settings.TsqPath), table, settings.ChannelSelection);
    settings.SpikeStore = FirstStoreOfKind(table, StoreKind::Spike);
    settings.EventStore = FirstStoreOfKind(table, StoreKind::Event);
    settings.LfpStore = FirstStoreOfKind(table, StoreKind::Lfp);
    return settings;
}

namespace {
std::string DescribeBlock(const testkit::PlxBlock& block) {
    std::string text;
    switch (block.Header.BlockType) {
    case PlxSpikeBlock:
        text = "spike/";
        break;
    case PlxContinuousBlock:
        text = "lfp/";
        break;
    case PlxEventBlock:
        return "event";
    default:
        return "type " + std::to_string(block.Header.BlockType);
    }
    text += std::to_string(block.Samples.size());
    const bool zeros = std::all_of(block.Samples.begin(), block.Samples.end(),
                                   [](int16_t sample) { return sample == 0; });
    if (zeros && !block.Samples.empty()) {
        text += " zeros";
    }
    return text;
}
} // namespace

std::string DescribeConversion(const ConversionResult& result, const ConversionSettings& settings,
                               const testkit::CheckCapture& checks) {
    if (!result.Completed) {
        return "not converted: " + std::string(result.Failure.utf8_str());
    }
    std::string text = "converted:";
    try {
        const testkit::PlxFile plx = testkit::PlxFile::Load(settings.PlxPath);
        // Each kind of block with its number, in the order the kinds first appear.
        std::vector<std::pair<std::string, size_t>> kinds;
        for (const auto& block : plx.Blocks) {
            const std::string kind = DescribeBlock(block);
            auto found = std::find_if(kinds.begin(), kinds.end(),
                                      [&](const auto& seen) { return seen.first == kind; });
            if (found == kinds.end()) {
                kinds.emplace_back(kind, 1);
            } else {
                ++found->second;
            }
        }
        if (kinds.empty()) {
            text += " no blocks";
        }
        for (size_t i = 0; i < kinds.size(); ++i) {
            const auto& [kind, count] = kinds[i];
            text +=
                (i == 0 ? " " : ", ") + (count > 1 ? std::to_string(count) + " × " + kind : kind);
        }
    } catch (const std::exception& error) {
        text += std::string(" a PLX file that does not parse: ") + error.what();
    }
    std::vector<std::string> conditions = checks.Conditions();
    std::sort(conditions.begin(), conditions.end());
    conditions.erase(std::unique(conditions.begin(), conditions.end()), conditions.end());
    text += "; checks:";
    if (conditions.empty()) {
        text += " none";
    }
    for (size_t i = 0; i < conditions.size(); ++i) {
        text += (i == 0 ? " " : ", ") + conditions[i];
    }
    return text;
}

std::string DescribeTransfer(const TransferResult& result) {
    // A new index's name ends in six random characters of its run's own.
    std::string message(result.Message.utf8_str());
    const size_t fixed = message.find(".fixed-");
    if (fixed != std::string::npos && fixed + 13 <= message.size()) {
        message.replace(fixed + 7, 6, "XXXXXX");
    }
    switch (result.Failure) {
    case TransferFailure::None:
        return "completed";
    case TransferFailure::TankFolder:
        return "A: " + message;
    case TransferFailure::PlxFile:
        return "B: " + message;
    case TransferFailure::IndexFile:
        return "C: " + message;
    case TransferFailure::NewIndex:
        return "D: " + message;
    case TransferFailure::SpikeCountMismatch:
        return "E";
    case TransferFailure::ReadFailed:
        return "read failed: " + message;
    case TransferFailure::WriteFailed:
        return "write failed: " + message;
    case TransferFailure::BackupFailed:
        return "backup failed: " + message;
    case TransferFailure::SwapFailed:
        return "swap failed: " + message;
    case TransferFailure::BlockBusy:
        return "busy: " + message;
    case TransferFailure::LockFailed:
        return "lock failed: " + message;
    case TransferFailure::BackupTaken:
        return "backup taken: " + message;
    case TransferFailure::NothingToRestore:
        return "nothing to restore: " + message;
    }
    return "?";
}

std::vector<std::string> FolderListing(const wxString& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(std::string(folder.fn_str()), error)) {
        std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            name += " -> " + fs::read_symlink(entry.path(), error).string();
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> BytesOf(const wxString& path) {
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

wxString PathFromBytes(const std::string& bytes) {
    return wxString(bytes.c_str(), wxConvFile);
}

std::string BytesOfPath(const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

} // namespace hostile
