/*
 * Reads the sort result file of the chosen spike store and turns its codes into PLX units. Load
 * clears m_loaded first and sets it only after ParseSortResult succeeds, so after any failure
 * Apply leaves every record's index code as it is. The file is found through the index's folder,
 * its length is checked against the index's record count before reading, and at most one byte more
 * than expected is read.
 */
#include "engine/conversion/SortedUnits.h"

#include <algorithm>
#include <vector>

#include <wx/filename.h>

#include "formats/tdt/StoreCode.h"
#include "platform/FileSystem.h"

uint16_t UnitOfSortCode(int code) {
    // For example -1 becomes unit 0 and 3 stays 3.
    return code < 0 ? 0 : static_cast<uint16_t>(code);
}

namespace {
// Up to `limit` bytes of the file from its start: a file longer than that is wrong anyway, and
// reading no further keeps a stray large file from being read whole.
Result ReadUpTo(File& file, uint64_t limit, std::vector<unsigned char>& bytes) {
    constexpr size_t kChunk = 1 << 20;
    bytes.clear();
    while (bytes.size() < limit) {
        const size_t at = bytes.size();
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kChunk, limit - at));
        // The buffer grows before the read and then shrinks to what actually came, so on return
        // bytes holds only bytes read.
        bytes.resize(at + wanted);
        const ResultOr<size_t> got = file.Read(bytes.data() + at, wanted);
        if (!got) {
            bytes.resize(at);
            return got.Failure();
        }
        bytes.resize(at + got.Value());
        // A read of zero bytes is the end of the file, which ends the loop before the limit.
        if (got.Value() == 0) {
            break;
        }
    }
    return Result();
}
} // namespace

Result SortedUnits::Load(const ConversionSettings& settings, uint64_t indexRecords,
                         FileSystem& files) {
    m_loaded = false;
    // With no sort or no spike store chosen this is success with nothing read.
    if (settings.SortName.empty() || settings.SpikeStore.Code == 0) {
        return Result();
    }
    const wxString store = StoreCodeToText(settings.SpikeStore.Code);
    const wxString sort = settings.SortName;
    if (const wxString problem = SortNameProblem(sort); !problem.empty()) {
        return Result::Failure(Step::Check, sort, "the sort's name cannot be used: " + problem);
    }
    // The block's folder is the one its index lies in: in a batch of a tank's blocks the
    // settings' BlockPath stays the block the user chose, while the index is each block's own.
    const wxString block = wxFileName(settings.TsqPath).GetPath();
    const wxString path = SortResultPath(block, sort, store);
    File file;
    if (const Result opened = files.OpenForReading(file, path); !opened) {
        // Asking for the kind tells a missing file from one that cannot be opened; if that query
        // itself fails, the general message is used.
        const ResultOr<FileKind> kind = files.KindOf(path);
        const bool missing = kind && kind.Value() == FileKind::Missing;
        return opened.Reworded(
            missing ? wxString::Format("the block has no sort \"%s\" of the spike store %s: "
                                       "%s is missing",
                                       sort, store, path)
                    : wxString::Format("cannot open the sort file %s", path));
    }
    const uint64_t expected = kSortResultChannelMapBytes + SortCodeCount(indexRecords);
    const wxString otherIndex =
        wxString::Format("the sort file %s was made for another index", path);
    const ResultOr<uint64_t> told = file.Length();
    if (!told) {
        return told.Failure();
    }
    // A longer file is rejected before reading; a shorter one is left to ParseSortResult to judge.
    if (const uint64_t length = told.Value(); length > expected) {
        return Result::Failure(
            Step::Check, path,
            wxString::Format("%s: it holds %llu bytes where an index of %llu records needs %llu",
                             otherIndex, static_cast<unsigned long long>(length),
                             static_cast<unsigned long long>(indexRecords),
                             static_cast<unsigned long long>(expected)));
    }
    std::vector<unsigned char> bytes;
    // The limit is one past expected, so bytes.size() exceeds expected when the file holds more
    // than that, for example if it grew after Length().
    if (const Result read = ReadUpTo(file, expected + 1, bytes); !read) {
        return read.Reworded(wxString::Format("reading the sort file %s failed", path));
    }
    wxString reason;
    if (!ParseSortResult(bytes, indexRecords, m_sort, reason)) {
        return Result::Failure(Step::Check, path, otherIndex + ": " + reason);
    }
    m_store = settings.SpikeStore.Code;
    m_loaded = true;
    return Result();
}
