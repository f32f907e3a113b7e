#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

// A sort file keeps a sorter's units beside a block, so the recorded index is never rewritten:
// <block>/sort/<sort name>/<store>.SortResult. TDT's own readers and python-neo read it.
//
// Layout: a channel map of 1024 bytes (byte c is 1 where channel c has sorted spikes; readers
// list the sorted channels as the places of its non-zero bytes), then one signed byte per index
// record from record 1 up to the record before the last, in index order. Records 0 and the last
// are the block's header and stop mark and have no code of their own here.
constexpr size_t kSortResultChannelMapBytes = 1024;

struct SortResult {
    std::array<uint8_t, kSortResultChannelMapBytes> ChannelMap{};
    // Codes[i] is the code of index record i + 1.
    std::vector<int8_t> Codes;
};

// Why a sort's name cannot name its folder (<block>/sort/<name>), in the user's words; empty when
// it can. The name is one folder's name: not empty, not "." or "..", and without "/" or "\",
// which separate folders ("\" on Windows, where a block may be read later). Every reader and
// writer of sorts, and every place a user names one, holds names to this one rule.
wxString SortNameProblem(const wxString& sortName);

// The folder of a block's sorts of one name: <block>/sort/<name>.
wxString SortFolderPath(const wxString& blockFolder, const wxString& sortName);
// <block>/sort/<name>/<store>.SortResult.
wxString SortResultPath(const wxString& blockFolder, const wxString& sortName,
                        const wxString& storeName);

// The number of codes a sort file holds for an index of this many records.
size_t SortCodeCount(uint64_t indexRecords);

// The file's bytes: map then codes.
std::vector<unsigned char> SortResultBytes(const SortResult& sort);

// Reads a sort file's bytes for an index of indexRecords records. Fails, with the reason in the
// user's words, when the file is not the size that index asks for.
bool ParseSortResult(const std::vector<unsigned char>& bytes, uint64_t indexRecords,
                     SortResult& sort, wxString& reason);

// The unit a sort gives index record `record`, or the fallback for the records it has no code
// for (the first and the last).
inline int SortCodeOfRecord(const SortResult& sort, uint64_t record, int fallback) {
    if (record == 0 || record > sort.Codes.size()) {
        return fallback;
    }
    return sort.Codes[record - 1];
}
