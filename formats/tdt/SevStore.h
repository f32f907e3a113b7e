#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "base/Result.h"

#include "formats/tdt/SevFile.h"
#include "formats/tdt/TankIndexRecord.h"
#include "formats/tdt/TbkFile.h"

// The stream stores of a block kept in .sev files, put together from what the files' names,
// headers and logs and the block's .Tbk say. Nothing here opens a file: the caller reads them.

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

// A .sev file that cannot be read, named in one line for the block's report.
struct SevFileProblem {
    std::string Store; // as the file's name gives it
    wxString Words;
    Result Cause = {}; // the system call that failed, where one did
};

// The .sev files of a block folder, by store code, and the files among them that cannot be read.
struct SevBlockFiles {
    std::map<uint32_t, SevStoreFiles> Stores;
    std::vector<SevFileProblem> Problems;
    Result Listing; // the block folder's listing, where it failed: then no store is known

    const SevStoreFiles* Find(uint32_t code) const {
        const auto found = Stores.find(code);
        return found == Stores.end() ? nullptr : &found->second;
    }
};

// A .sev file of the block folder whose header could be read and describes samples.
struct SevFoundFile {
    wxString Name; // in the folder, as the report names it
    wxString Path;
    SevFileDescription File;
};

// The .Tbk's rate replaces the headers' only where the two differ by more than this: the
// headers give a rate rounded to what the recorder's clock can divide down to.
constexpr double kTbkRateToleranceHertz = 1.0;
// The rate of a store whose headers give headerRate and the .Tbk tbkRate (0 for none).
double SevStoreRate(double headerRate, double tbkRate);

// Puts the files into their stores and channels, each channel's segments in the order of their
// hours' numbers (-2h before -10h). A store's first file, of its lowest channel, sets the format;
// its rate is the .Tbk's where the first group of tbkRates naming the store gives one (see
// SevStoreRate), and then the headers' rates are not compared, as the .Tbk times every file of
// the store; without one, the first file's rate is the store's. A file of another format (or,
// without a .Tbk rate, of another rate), a second file of the same hour, or a file after a
// missing hour is left out and named in block.Problems, as is a .Tbk rate no recorder writes. A
// channel whose first hour is missing has nothing to join its later hours to and is dropped.
void GroupSevFiles(std::vector<SevFoundFile> files, const std::vector<TbkStoreRate>& tbkRates,
                   SevBlockFiles& block);

// A store's log of one hour segment (0 for <store>_log.txt).
struct SevHourLog {
    unsigned Hour = 0;
    SevLog Log;
};
// The logs of a store as one: its start from the log of hour 0, and the gaps of every hour's
// log in the order of their sample numbers, whatever order the logs came in.
SevLog JoinSevLogs(const std::vector<SevHourLog>& logs);
