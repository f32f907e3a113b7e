/*
 * Shared support for the fuzz targets: one-time wxWidgets setup that records failed wx checks
 * instead of showing them, a scratch folder made once per process and removed at exit, file and
 * folder helpers that ignore filesystem errors, readers of raw index records and PLX data block
 * headers, and a progress checker. Initialise must run before the recorded checks mean anything.
 * Failed checks gather in one process-wide list until TakeFailedChecks or RequireKnownChecks
 * empties it. Broken and a failing FUZZ_REQUIRE end the process by abort, so the fuzzer reports a
 * crash.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <unistd.h>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

namespace fuzz {

namespace fs = std::filesystem;

namespace {
struct FailedCheck {
    std::string Function;
    std::string Condition;
};

std::vector<FailedCheck>& Recorded() {
    static std::vector<FailedCheck> checks;
    return checks;
}

// wxWidgets passes file, line, function, condition and message; only the function and condition
// are kept, for matching in RequireKnownChecks.
void RecordCheck(const wxString&, int, const wxString& function, const wxString& condition,
                 const wxString&) {
    Recorded().push_back({function.ToStdString(), condition.ToStdString()});
}

std::string MakeScratchFolder() {
    // scripts/fuzz.sh names a folder it removes afterwards, whatever way the target ended.
    const char* given = std::getenv("VORLEND_FUZZ_SCRATCH");
    // The environment variable wins when set and not empty, then /dev/shm when writable, otherwise
    // /tmp.
    const char* base = given && *given                   ? given
                       : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                         : "/tmp";
    std::string pattern = std::string(base) + "/vorlend-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern ends up holding the folder's real name;
    // without a folder no target can run, hence the abort.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

void RemoveScratchFolder() {
    std::error_code error;
    fs::remove_all(ScratchFolder(), error);
}
} // namespace

void Initialise() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    wxInitialize();
    wxLog::EnableLogging(false); // the engines' own log lines ("can't open file") are expected
    wxSetAssertHandler(RecordCheck);
    // Making the folder before atexit registers the remover means the static string is destroyed
    // only after RemoveScratchFolder has used it at exit.
    ScratchFolder();
    std::atexit(RemoveScratchFolder);
}

const std::string& ScratchFolder() {
    static const std::string folder = MakeScratchFolder();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Catches a failure to open the file as well as a short write.
    if (!out) {
        Broken("the fuzz target could not write its own file", path);
    }
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still exists and a link to a folder
    // is no folder; an error gives a not-found status and so false.
    return fs::exists(fs::symlink_status(path, error));
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be listed gives no entries; the names are sorted so callers see one
    // order on every run.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ResetFolder(const std::string& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    // Removal errors are ignored; create_directories clears error on success, so only a failure to
    // create stops the target.
    fs::create_directories(folder, error);
    if (error) {
        Broken("the fuzz target could not make its folder", folder);
    }
}

wxString ToWx(const std::string& path) {
    return wxString(path.c_str(), wxConvFile);
}

void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== invariant broken: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "==== %s\n", detail.c_str());
    }
    std::abort();
}

std::vector<TankIndexRecord> IndexRecords(const std::vector<uint8_t>& bytes) {
    // Bytes short of a whole 40-byte record at the end are ignored: 100 bytes give 2 records.
    std::vector<TankIndexRecord> records(bytes.size() / sizeof(TankIndexRecord));
    if (!records.empty()) {
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(TankIndexRecord));
    }
    return records;
}

std::vector<ReferenceBlock> ReferencePlxBlocks(const std::vector<uint8_t>& bytes) {
    std::vector<ReferenceBlock> blocks;
    const uint64_t length = bytes.size();
    if (length < sizeof(PL_FileHeader)) {
        return blocks;
    }
    PL_FileHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    // Negative counts from the file count as 0, so the offset never moves backwards.
    auto atLeastZero = [](int64_t count) { return count > 0 ? static_cast<uint64_t>(count) : 0; };
    uint64_t at = sizeof header + atLeastZero(header.SpikeChannelCount) * sizeof(PL_ChanHeader) +
                  atLeastZero(header.EventChannelCount) * sizeof(PL_EventHeader) +
                  atLeastZero(header.ContinuousChannelCount) * sizeof(PL_SlowChannelHeader);
    // at <= length is tested first so that length - at cannot wrap when a block's data ran past
    // the end.
    while (at <= length && length - at >= sizeof(PL_DataBlockHeader)) {
        ReferenceBlock block;
        std::memcpy(&block.Header, bytes.data() + at, sizeof block.Header);
        at += sizeof block.Header;
        block.EndOfHeader = at;
        blocks.push_back(block);
        const uint64_t words = atLeastZero(block.Header.NumberOfWordsInWaveform);
        // A spike block is followed by WaveformCount waveforms of words 16-bit samples (1 waveform
        // of 32 words is 64 bytes), a continuous block by one such run; other types have nothing
        // after the header.
        if (block.Header.BlockType == PlxSpikeBlock) {
            at += atLeastZero(block.Header.WaveformCount) * words * 2;
        } else if (block.Header.BlockType == PlxContinuousBlock) {
            at += words * 2;
        }
    }
    return blocks;
}

void CheckedProgress::ShowFilePercent(int32_t percent) {
    // A shown percentage must lie in 0 to 100, differ from LastPercent and be above the one shown
    // before it.
    FUZZ_REQUIRE(percent >= 0 && percent <= 100, "percentage " + std::to_string(percent));
    FUZZ_REQUIRE(percent != LastPercent, "a percentage shown twice: " + std::to_string(percent));
    FUZZ_REQUIRE(Shown.empty() || percent > Shown.back(), "the percentage went back from " +
                                                              std::to_string(Shown.back()) +
                                                              " to " + std::to_string(percent));
    Shown.push_back(percent);
}

// Hands back only the conditions and empties the list, so the next input starts with none.
std::vector<std::string> TakeFailedChecks() {
    std::vector<std::string> conditions;
    for (const auto& check : Recorded()) {
        conditions.push_back(check.Condition);
    }
    Recorded().clear();
    return conditions;
}

void RequireKnownChecks(const std::vector<std::string>& allowedConditions,
                        const std::vector<std::string>& allowedFunctions) {
    std::vector<FailedCheck> checks;
    // Swapping empties the shared list before anything is checked, so checks failing later are
    // recorded apart from these.
    std::swap(checks, Recorded());
    for (const auto& check : checks) {
        const bool knownCondition = std::find(allowedConditions.begin(), allowedConditions.end(),
                                              check.Condition) != allowedConditions.end();
        const bool knownFunction = std::find(allowedFunctions.begin(), allowedFunctions.end(),
                                             check.Function) != allowedFunctions.end();
        // Condition and function are each looked up in their own list, not as a pair.
        FUZZ_REQUIRE(knownCondition && knownFunction,
                     "unexpected failed check \"" + check.Condition + "\" in " + check.Function);
    }
}

} // namespace fuzz
