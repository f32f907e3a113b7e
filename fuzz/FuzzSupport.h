#pragma once

// What the fuzz targets share: a scratch folder for the files the engines want by name, a reader
// of the targets' simple input layouts, a plain reference reading of PLX and index bytes to
// compare the engines with, and checks that stop the run with a message when an invariant breaks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <wx/string.h>

#include "engine/progress/ProgressSink.h"
#include "formats/plx/PlxRecords.h"
#include "formats/tdt/TankIndexRecord.h"

namespace fuzz {

// Starts the toolkit once and routes failed checks to a recorder; call from LLVMFuzzerInitialize.
void Initialise();

// A folder of this process's own, on a memory file system where there is one (flushing a file
// there costs nothing), removed when the process ends.
const std::string& ScratchFolder();

void WriteFile(const std::string& path, const uint8_t* data, size_t size);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The file's bytes; empty when it does not exist.
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path); // anything of that name, a dangling link included
bool IsFolder(const std::string& path);
// Names in a folder, sorted; not recursive.
std::vector<std::string> FolderEntries(const std::string& folder);
// Removes a folder and everything in it, then makes it again, empty.
void ResetFolder(const std::string& folder);

wxString ToWx(const std::string& path);

// Stops the run (so libFuzzer keeps the input) when an invariant does not hold.
[[noreturn]] void Broken(const char* what, const std::string& detail = {});
#define FUZZ_REQUIRE(condition, detail)                                                            \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::fuzz::Broken(#condition, detail);                                                    \
        }                                                                                          \
    } while (false)

// Reads the targets' inputs front to back; whatever the input lacks reads as zero bytes.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <typename T> T Take() {
        T value{};
        const size_t count = sizeof(T) < Left() ? sizeof(T) : Left();
        if (count > 0) {
            std::memcpy(&value, m_data + m_at, count);
        }
        m_at += count;
        return value;
    }
    // Up to count bytes, fewer when the input ends.
    std::vector<uint8_t> TakeBytes(size_t count) {
        const size_t taken = count < Left() ? count : Left();
        std::vector<uint8_t> bytes(m_data + m_at, m_data + m_at + taken);
        m_at += taken;
        return bytes;
    }
    std::vector<uint8_t> Rest() { return TakeBytes(Left()); }
    size_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The whole 40-byte records of index bytes; a fragment at the end is no record.
std::vector<TankIndexRecord> IndexRecords(const std::vector<uint8_t>& bytes);

// One data block header of a PLX file and the file position just after it.
struct ReferenceBlock {
    PL_DataBlockHeader Header;
    uint64_t EndOfHeader;
};

// The data block headers of PLX bytes read the plain way the format gives: the file header, as
// many channel headers as its three counts announce (none for a count below 1), then one block
// header after another, each followed by its samples (a spike block's WaveformCount waveforms of
// NumberOfWordsInWaveform words, a continuous block's one waveform, nothing for other types;
// negative numbers count as zero). A file that ends inside its headers has no blocks; a block
// header cut short by the end of the file is no block.
std::vector<ReferenceBlock> ReferencePlxBlocks(const std::vector<uint8_t>& bytes);

// Keeps every percentage an engine shows, and checks the progress rule's promises as they come:
// every percentage within 0..100, each different from the last one shown and, within one item,
// never smaller.
class CheckedProgress : public ProgressSink {
public:
    std::vector<int32_t> Shown;

protected:
    void ShowFilePercent(int32_t percent) override;
};

// Failed checks reported since the last call, and clears them.
std::vector<std::string> TakeFailedChecks();
// Stops the run when a failed check names a condition or function outside the given sets.
void RequireKnownChecks(const std::vector<std::string>& allowedConditions,
                        const std::vector<std::string>& allowedFunctions);

} // namespace fuzz
