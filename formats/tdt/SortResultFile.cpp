/*
 * Checks a sort's name, builds its folder and file paths, and converts a SortResult to and from
 * the file's bytes. SortNameProblem is meant to pass a name before the path builders use it.
 * SortCodeCount ties the file's length to the index's record count, which SortResultBytes follows
 * on writing and ParseSortResult checks before reading.
 */
#include "formats/tdt/SortResultFile.h"

#include <cstring>

#include <wx/filename.h>

// Returns an empty string when the name passes; the first failed check gives the reason.
wxString SortNameProblem(const wxString& sortName) {
    if (sortName.empty()) {
        return "a sort needs a name, which names its folder";
    }
    if (sortName == "." || sortName == "..") {
        return "\"" + sortName + "\" names a folder that is already there, not a folder of its own";
    }
    // Both separators are refused on every platform.
    if (sortName.find_first_of("/\\") != wxString::npos) {
        return "\"" + sortName +
               "\" holds a \"/\" or \"\\\", which separate folders, and a sort's name is one "
               "folder's name";
    }
    return wxString();
}

wxString SortFolderPath(const wxString& blockFolder, const wxString& sortName) {
    // DirName treats blockFolder as a folder whether or not it ends in a separator; GetPath
    // returns the path without a trailing one.
    wxFileName folder = wxFileName::DirName(blockFolder);
    folder.AppendDir("sort");
    folder.AppendDir(sortName);
    return folder.GetPath();
}

wxString SortResultPath(const wxString& blockFolder, const wxString& sortName,
                        const wxString& storeName) {
    // Joined as text, as TDT's readers join it: a store named with a separator ("TIG/") names
    // a file in a folder below, where no sort of it lies, instead of failing a check.
    return SortFolderPath(blockFolder, sortName) + wxFileName::GetPathSeparator() + storeName +
           ".SortResult";
}

size_t SortCodeCount(uint64_t indexRecords) {
    // 10 records give 8 codes (records 1 to 8); fewer than 2 give 0 instead of an unsigned wrap
    // below zero.
    return indexRecords >= 2 ? static_cast<size_t>(indexRecords - 2) : 0;
}

std::vector<unsigned char> SortResultBytes(const SortResult& sort) {
    // An empty Codes yields just the 1024-byte map.
    std::vector<unsigned char> bytes(kSortResultChannelMapBytes + sort.Codes.size());
    std::memcpy(bytes.data(), sort.ChannelMap.data(), kSortResultChannelMapBytes);
    // The copy runs only for codes, as data() of an empty vector may be null.
    if (!sort.Codes.empty()) {
        std::memcpy(bytes.data() + kSortResultChannelMapBytes, sort.Codes.data(),
                    sort.Codes.size());
    }
    return bytes;
}

bool ParseSortResult(const std::vector<unsigned char>& bytes, uint64_t indexRecords,
                     SortResult& sort, wxString& reason) {
    // An index of 10 records expects 1024 + 8 = 1032 bytes; any other size fails and leaves sort
    // untouched.
    const uint64_t expected = kSortResultChannelMapBytes + SortCodeCount(indexRecords);
    if (bytes.size() != expected) {
        reason = wxString::Format("it holds %llu bytes where an index of %llu records needs %llu",
                                  static_cast<unsigned long long>(bytes.size()),
                                  static_cast<unsigned long long>(indexRecords),
                                  static_cast<unsigned long long>(expected));
        return false;
    }
    std::memcpy(sort.ChannelMap.data(), bytes.data(), kSortResultChannelMapBytes);
    // After the size check this equals SortCodeCount(indexRecords); bytes copy bitwise, so 0xFF
    // reads as -1.
    sort.Codes.resize(bytes.size() - kSortResultChannelMapBytes);
    if (!sort.Codes.empty()) {
        std::memcpy(sort.Codes.data(), bytes.data() + kSortResultChannelMapBytes,
                    sort.Codes.size());
    }
    return true;
}
