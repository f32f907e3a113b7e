#pragma once

// What the hostile-input tests share: running the command-line tools (also as an unprivileged
// user), small and read-only file systems of their own, and one-line descriptions of what an
// engine made of an input, so that each table row states its outcome in words.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "CheckCapture.h"
#include "RecordedProgress.h"
#include "RunProgram.h"
#include "TankBuilder.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/transfer/SortCodeTransfer.h"

namespace hostile {

using RecordedProgress = testkit::RecordedProgress;

// True when the percentages stay within 0..100 and never go back.
bool ProgressKeepsItsRule(const std::vector<int32_t>& shown);

using testkit::ProgramRun;
using testkit::RunOptions;

// Runs a program (argument bytes as given) and collects its exit status and output. A program
// stopped by its timeout has the exit status -1.
inline ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options = {}) {
    return testkit::RunProgram(program, arguments, options);
}

// The tests run as root, whom file permissions do not stop. Runs the function in a child process
// as the user "nobody" and hands back what it returned; nothing when privileges cannot be
// dropped here. Run by an ordinary user, the function simply runs.
std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>& work);

// Runs the function in a child process and hands back what it returned; nothing when the child
// did not finish within the time (it hung) or died.
std::optional<std::string> WithinSeconds(unsigned seconds,
                                         const std::function<std::string()>& work);

// Whether Run with AsUnprivilegedUser can start this program (its folders may be closed to
// "nobody"); the reason when not.
std::optional<std::string> UnprivilegedCannotRun(const std::string& program);

// Makes a folder and every folder above it up to the root passable for other users, as a test
// folder must be for an unprivileged child.
void OpenForOthers(const wxString& folder);

// A file system of its own over a folder while the object lives: a tmpfs of the given size, or
// made read-only after the test has put its files there.
class SmallFileSystem {
public:
    SmallFileSystem(const wxString& folder, const std::string& size);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    bool MakeReadOnly();
    // Writes one file until the file system is full, then gives back about `spare` bytes.
    void FillLeaving(const wxString& path, size_t spare);

private:
    std::string m_folder;
    bool m_mounted = false;
};

// The conversion with the options dialog's choices for a block: its first store of each kind and
// every channel of its index selected.
ConversionSettings DialogSettingsFor(const wxString& blockFolder);

// "converted: <blocks>; checks: <failed checks>" or "not converted: <reason>", where each block
// reads "spike/N", "lfp/N" or "event" with N the samples it carries, and " zeros" when all of them
// are 0; blocks alike are counted ("3 × event"), in the order they first appear.
std::string DescribeConversion(const ConversionResult& result, const ConversionSettings& settings,
                               const testkit::CheckCapture& checks);

// "completed" or the failure's letter (A to E, or its name) with the message.
std::string DescribeTransfer(const TransferResult& result);

// The file names of a folder, sorted; each with " -> target" when it is a symbolic link.
std::vector<std::string> FolderListing(const wxString& folder);

// The bytes of a file, empty when it is missing.
std::vector<unsigned char> BytesOf(const wxString& path);

// A path made of raw bytes (the way a file name that is not UTF-8 lies on disk).
wxString PathFromBytes(const std::string& bytes);
std::string BytesOfPath(const wxString& path);

} // namespace hostile
