#include "engine/conversion/SevStoreFiles.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <wx/filename.h>

#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/StoreCode.h"
#include "formats/tdt/TbkFile.h"
#include "platform/FileSystem.h"

namespace {
// Logs and a .Tbk are a few kilobytes; more than this is not one.
constexpr size_t kTextFileBytesAtMost = 4 * 1024 * 1024;

wxString Lower(const wxString& text) {
    return text.Lower();
}

wxString PathIn(const wxString& folder, const wxString& name) {
    return wxFileName(folder, name).GetFullPath();
}

// Up to `count` bytes from the start of a file; the file's length goes to `length`.
bool ReadStart(FileSystem& files, const wxString& path, size_t count, std::string& bytes,
               uint64_t& length) {
    File file;
    if (!files.OpenForReading(file, path)) {
        return false;
    }
    const ResultOr<uint64_t> told = file.Length();
    if (!told) {
        return false;
    }
    length = told.Value();
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(count, length)));
    size_t got = 0;
    while (got < bytes.size()) {
        const ResultOr<size_t> read = file.Read(bytes.data() + got, bytes.size() - got);
        if (!read || read.Value() == 0) {
            break;
        }
        got += read.Value();
    }
    bytes.resize(got);
    return true;
}

struct FoundFile {
    wxString Name;
    SevFileDescription File;
};

// The rate a .Tbk gives each store.
std::map<std::string, double> TbkRates(FileSystem& files, const wxString& folder,
                                       const std::vector<wxString>& names) {
    std::map<std::string, double> rates;
    for (const wxString& name : names) {
        if (!Lower(name).EndsWith(".tbk")) {
            continue;
        }
        std::string bytes;
        uint64_t length = 0;
        if (ReadStart(files, PathIn(folder, name), kTextFileBytesAtMost, bytes, length)) {
            for (const TbkStoreRate& store : ParseTbkRates(bytes)) {
                rates.emplace(store.Store, store.Rate);
            }
        }
        break;
    }
    return rates;
}

void AddLog(SevLog& into, const SevLog& log, unsigned hour) {
    if (hour == 0) {
        into.StartSample = log.StartSample;
    }
    into.Gaps.insert(into.Gaps.end(), log.Gaps.begin(), log.Gaps.end());
}
} // namespace

SevBlockFiles FindSevFiles(FileSystem& files, const wxString& blockFolder) {
    SevBlockFiles block;
    std::vector<wxString> names;
    // Listed with the hidden ones, as a block's own files are: copying a block can set the
    // attribute by which Windows hides a file.
    if (Result listed = files.ListFiles(blockFolder, wxString(), true, names); !listed) {
        block.Listing = listed;
        return block;
    }
    names.erase(std::remove_if(names.begin(), names.end(), IsDotName), names.end());
    std::sort(names.begin(), names.end());

    std::vector<FoundFile> found;
    for (const wxString& name : names) {
        SevFileName parsed;
        if (!ParseSevFileName(name, parsed)) {
            continue;
        }
        std::string header;
        uint64_t length = 0;
        FoundFile file{name, {}};
        if (!ReadStart(files, PathIn(blockFolder, name), kSevHeaderBytes, header, length)) {
            file.File.Store = parsed.Store;
            file.File.Problem = "it cannot be opened";
        } else {
            file.File = DescribeSevFile(reinterpret_cast<const unsigned char*>(header.data()),
                                        header.size(), length, parsed);
        }
        if (!file.File.Problem.empty()) {
            block.Problems.push_back({parsed.Store, name + " is left out: " + file.File.Problem});
            continue;
        }
        found.push_back(file);
    }
    // Each channel's segments in the order of their hours; the store's first file, of its lowest
    // channel, sets the format and rate its other files must have.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
        return std::tie(a.File.Store, a.File.Channel, a.File.Hour, a.Name) <
               std::tie(b.File.Store, b.File.Channel, b.File.Hour, b.Name);
    });
    for (const FoundFile& file : found) {
        const uint32_t code = StoreCodeFromBytes(file.File.Store);
        auto [entry, isNew] = block.Stores.try_emplace(code);
        SevStoreFiles& store = entry->second;
        if (isNew) {
            store.Name = file.File.Store;
            store.Format = file.File.Format;
            store.Rate = file.File.Rate;
        }
        if (file.File.Format != store.Format || file.File.Rate != store.Rate) {
            block.Problems.push_back(
                {store.Name,
                 wxString::Format("%s is left out: its samples are %s at %.10g Hz, where the other "
                                  "files of %s are "
                                  "%s at %.10g Hz",
                                  file.Name, SevFormatName(file.File.Format), file.File.Rate,
                                  store.Name, SevFormatName(store.Format), store.Rate)});
            continue;
        }
        SevChannelFiles& channel = store.Channels[file.File.Channel];
        if (file.File.Hour != channel.Segments.size()) {
            block.Problems.push_back(
                {store.Name,
                 wxString::Format(
                     file.File.Hour < channel.Segments.size()
                         ? "%s is left out: another file holds the same hour of %s channel %u"
                         : "%s is left out: an earlier hour of %s channel %u is missing",
                     file.Name, store.Name, static_cast<unsigned>(file.File.Channel))});
            continue;
        }
        channel.Segments.push_back({PathIn(blockFolder, file.Name), file.File});
        channel.SampleCount += file.File.SampleCount;
    }
    // A channel whose first hour was left out has nothing to join the later ones to.
    for (auto& [code, store] : block.Stores) {
        for (auto channel = store.Channels.begin(); channel != store.Channels.end();) {
            channel = channel->second.Segments.empty() ? store.Channels.erase(channel)
                                                       : std::next(channel);
        }
    }
    if (block.Stores.empty()) {
        return block;
    }
    for (const auto& [store, rate] : TbkRates(files, blockFolder, names)) {
        const auto entry = block.Stores.find(StoreCodeFromBytes(store));
        if (entry != block.Stores.end() && rate > 0 && std::fabs(rate - entry->second.Rate) > 1.0) {
            entry->second.Rate = rate;
        }
    }
    for (const wxString& name : names) {
        std::string store;
        unsigned hour = 0;
        if (!ParseSevLogName(name, store, hour)) {
            continue;
        }
        const auto entry = block.Stores.find(StoreCodeFromBytes(store));
        std::string text;
        uint64_t length = 0;
        if (entry != block.Stores.end() &&
            ReadStart(files, PathIn(blockFolder, name), kTextFileBytesAtMost, text, length)) {
            AddLog(entry->second.Log, ParseSevLog(text), hour);
        }
    }
    return block;
}
