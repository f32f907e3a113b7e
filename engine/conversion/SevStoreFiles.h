#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "base/Result.h"
#include "formats/tdt/SevFile.h"
#include "formats/tdt/TankIndexRecord.h"

class FileSystem;

// An index record of a stream store recorded to unique channel files: its samples lie in the
// channel's .sev file, never in the .tev, and DataOffset points into that file.
constexpr int32_t kUniqueChannelFilesFlag = 0x10;
inline bool IsChannelFileStream(int32_t recordType) {
    return (recordType & kUniqueChannelFilesFlag) != 0 && (recordType & 0xFF0F) == Stream;
}

// One hour segment of a channel.
struct SevSegment {
    wxString Path;
    SevFileDescription File;
};

// The segments of one channel that can be read, in order, and their samples together.
struct SevChannelFiles {
    std::vector<SevSegment> Segments;
    uint64_t SampleCount = 0;
};

// A stream store whose channels lie in .sev files of the block.
struct SevStoreFiles {
    std::string Name;
    uint8_t Format = SevFloat32;
    double Rate = 0; // the headers', or the block's .Tbk where it differs by more than 1 Hz
    std::map<uint16_t, SevChannelFiles> Channels;
    SevLog Log; // what the store's logs say; an empty log where there is none
};

// The .sev files of a block folder, by store code, and the files among them that cannot be
// read, each named in one line for the block's report. Only headers, logs and the .Tbk are
// read, all through `files`.
struct SevFileProblem {
    std::string Store; // as the file's name gives it
    wxString Words;
};
struct SevBlockFiles {
    std::map<uint32_t, SevStoreFiles> Stores;
    std::vector<SevFileProblem> Problems;
    Result Listing; // the block folder's listing, where it failed: then no store is known

    const SevStoreFiles* Find(uint32_t code) const {
        const auto found = Stores.find(code);
        return found == Stores.end() ? nullptr : &found->second;
    }
};

SevBlockFiles FindSevFiles(FileSystem& files, const wxString& blockFolder);
