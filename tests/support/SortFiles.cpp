#include "SortFiles.h"

#include <vector>

#include <wx/filename.h>

namespace testkit {

SortResult SortOf(const TankBuilder& tank, const char* store,
                  const std::map<size_t, int8_t>& codes) {
    const std::vector<TankIndexRecord>& records = tank.Records();
    SortResult sort;
    sort.Codes.resize(SortCodeCount(records.size()));
    for (size_t i = 1; i <= sort.Codes.size(); ++i) {
        const auto given = codes.find(i);
        const int8_t code =
            given != codes.end() ? given->second : static_cast<int8_t>(records[i].SortCode);
        sort.Codes[i - 1] = code;
        const bool spikeOfStore =
            records[i].Type == Snip && static_cast<uint32_t>(records[i].Code) == StoreCode(store);
        if (spikeOfStore && code > 0 && records[i].Channel < kSortResultChannelMapBytes) {
            sort.ChannelMap[records[i].Channel] = 1;
        }
    }
    return sort;
}

wxString WriteSort(const wxString& blockFolder, const wxString& name, const char* store,
                   const SortResult& sort) {
    wxFileName::Mkdir(SortFolderPath(blockFolder, name), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString path = SortResultPath(blockFolder, name, store);
    // Spelled out here rather than taken from the engine's writer, so a reader is tested against
    // the layout TDT's readers know: 1024 bytes of channel map, then one signed byte per record.
    std::vector<unsigned char> bytes(sort.ChannelMap.begin(), sort.ChannelMap.end());
    for (const int8_t code : sort.Codes) {
        bytes.push_back(static_cast<unsigned char>(code));
    }
    WriteFileBytes(path, bytes);
    return path;
}

} // namespace testkit
