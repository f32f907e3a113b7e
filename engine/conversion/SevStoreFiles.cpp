#include "engine/conversion/SevStoreFiles.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/filename.h>

#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/StoreCode.h"
#include "formats/tdt/TbkFile.h"
#include "platform/FileSystem.h"

namespace {
// Logs and a .Tbk are a few kilobytes; more than this is not one.
constexpr size_t kTextFileBytesAtMost = 4 * 1024 * 1024;

wxString PathIn(const wxString& folder, const wxString& name) {
    return wxFileName(folder, name).GetFullPath();
}

// Up to `count` bytes from the start of a file; the file's length goes to `length`. A read that
// fails fails the whole: a header or a log read in part would be taken for a shorter one.
Result ReadStart(FileSystem& files, const wxString& path, size_t count, std::string& bytes,
                 uint64_t& length) {
    File file;
    if (Result opened = files.OpenForReading(file, path); !opened) {
        return opened;
    }
    const ResultOr<uint64_t> told = file.Length();
    if (!told) {
        return told.Failure();
    }
    length = told.Value();
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(count, length)));
    size_t got = 0;
    while (got < bytes.size()) {
        const ResultOr<size_t> read = file.Read(bytes.data() + got, bytes.size() - got);
        if (!read) {
            return read.Failure();
        }
        if (read.Value() == 0) {
            break;
        }
        got += read.Value();
    }
    bytes.resize(got);
    return Result();
}

Result ReadText(FileSystem& files, const wxString& path, std::string& text) {
    uint64_t length = 0;
    return ReadStart(files, path, kTextFileBytesAtMost, text, length);
}

// The names of the block folder's files in name order. Listed with the hidden ones, as a
// block's own files are: copying a block can set the attribute by which Windows hides a file.
// A folder that cannot be listed is named among the problems of every store, and kept as the
// listing's failure.
std::vector<wxString> BlockFileNames(FileSystem& files, const wxString& blockFolder,
                                     SevBlockFiles& block) {
    std::vector<wxString> names;
    if (const Result listed = files.ListFiles(blockFolder, wxString(), true, names); !listed) {
        block.Listing = listed;
        block.Problems.push_back(
            {std::string(),
             wxString::Format(
                 "the block folder cannot be listed, so none of its .sev files is read "
                 "(%s)",
                 listed.Words()),
             listed});
        return {};
    }
    names.erase(std::remove_if(names.begin(), names.end(), IsDotName), names.end());
    std::sort(names.begin(), names.end());
    return names;
}

// The .sev files among the names whose headers can be read; the others go to problems.
std::vector<SevFoundFile> DescribeSevFiles(FileSystem& files, const wxString& blockFolder,
                                           const std::vector<wxString>& names,
                                           std::vector<SevFileProblem>& problems) {
    std::vector<SevFoundFile> found;
    for (const wxString& name : names) {
        SevFileName parsed;
        if (!ParseSevFileName(name, parsed)) {
            continue;
        }
        SevFoundFile file{name, PathIn(blockFolder, name), {}};
        std::string header;
        uint64_t length = 0;
        const Result read = ReadStart(files, file.Path, kSevHeaderBytes, header, length);
        if (!read) {
            file.File.Store = parsed.Store;
            file.File.Problem = read.Words();
        } else {
            file.File = DescribeSevFile(reinterpret_cast<const unsigned char*>(header.data()),
                                        header.size(), length, parsed);
        }
        if (!file.File.Problem.empty()) {
            problems.push_back({parsed.Store, name + " is left out: " + file.File.Problem, read});
            continue;
        }
        found.push_back(file);
    }
    return found;
}

// The block's .Tbk, the first one among the names, as read.
struct TbkReading {
    wxString Name; // empty where the block has none
    Result Read;
    std::vector<TbkStoreRate> Rates;
};

TbkReading ReadTbk(FileSystem& files, const wxString& blockFolder,
                   const std::vector<wxString>& names) {
    TbkReading tbk;
    for (const wxString& name : names) {
        if (name.Lower().EndsWith(".tbk")) {
            tbk.Name = name;
            std::string bytes;
            tbk.Read = ReadText(files, PathIn(blockFolder, name), bytes);
            if (tbk.Read) {
                tbk.Rates = ParseTbkRates(bytes);
            }
            break;
        }
    }
    return tbk;
}

// A .Tbk that cannot be read is named among the problems of every store found.
void NameUnreadTbk(const TbkReading& tbk, SevBlockFiles& block) {
    if (tbk.Read) {
        return;
    }
    for (const auto& [code, store] : block.Stores) {
        block.Problems.push_back(
            {store.Name, wxString::Format("%s cannot be read, so %s keeps the rate of its .sev "
                                          "headers (%s)",
                                          tbk.Name, store.Name, tbk.Read.Words())});
    }
}

// Each store's logs, read and joined; a store without logs keeps an empty log.
void ReadSevLogs(FileSystem& files, const wxString& blockFolder, const std::vector<wxString>& names,
                 SevBlockFiles& block) {
    std::map<uint32_t, std::vector<SevHourLog>> logs;
    for (const wxString& name : names) {
        std::string store;
        unsigned hour = 0;
        if (!ParseSevLogName(name, store, hour)) {
            continue;
        }
        const uint32_t code = StoreCodeFromBytes(store);
        if (block.Stores.count(code) == 0) {
            continue;
        }
        std::string text;
        if (const Result read = ReadText(files, PathIn(blockFolder, name), text); !read) {
            // Without its gaps, the samples after one would be timed as if none were lost.
            block.Problems.push_back(
                {store,
                 wxString::Format("%s cannot be read, so the gaps it logs are not known (%s)", name,
                                  read.Words())});
            continue;
        }
        logs[code].push_back({hour, ParseSevLog(text)});
    }
    for (const auto& [code, storeLogs] : logs) {
        block.Stores[code].Log = JoinSevLogs(storeLogs);
    }
}
} // namespace

SevBlockFiles FindSevFiles(FileSystem& files, const wxString& blockFolder) {
    SevBlockFiles block;
    const std::vector<wxString> names = BlockFileNames(files, blockFolder, block);
    std::vector<SevFoundFile> found = DescribeSevFiles(files, blockFolder, names, block.Problems);
    if (found.empty()) {
        return block;
    }
    // Read before the files are grouped: where it gives a store's rate, it is the rate the
    // store's files are held to.
    const TbkReading tbk = ReadTbk(files, blockFolder, names);
    GroupSevFiles(std::move(found), tbk.Rates, block);
    NameUnreadTbk(tbk, block);
    ReadSevLogs(files, blockFolder, names, block);
    return block;
}
