#include "engine/batch/BatchBytes.h"

#include "engine/transfer/TransferPaths.h"
#include "platform/FileSystem.h"

ResultOr<uint64_t> BlockBytes(FileSystem& files, const wxString& indexFile,
                              const wxString& dataFile) {
    const ResultOr<uint64_t> index = files.SizeOf(indexFile);
    if (!index) {
        return index;
    }
    const ResultOr<uint64_t> data = files.SizeOf(dataFile);
    if (!data) {
        return data;
    }
    return index.Value() + data.Value();
}

uint64_t TransferBytes(FileSystem& files, const wxString& plxFile) {
    const TransferPaths paths = DeriveTransferPaths(plxFile);
    uint64_t total = 0;
    for (const wxString& path : {plxFile, ExpectedIndexFile(paths)}) {
        if (const ResultOr<uint64_t> bytes = files.SizeOf(path); bytes) {
            total += bytes.Value();
        }
    }
    return total;
}
