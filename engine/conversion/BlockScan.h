#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <wx/string.h>

#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/StoreCatalog.h"
#include "platform/FileSystem.h"

// One listed store as a scan of the index met it.
struct ScannedStore {
    StoreInfo Info;              // copied from the store's first record
    uint64_t RecordCount = 0;    // records of the store in the whole index
    std::set<uint16_t> Channels; // non-zero channels of its records
    // A stream whose samples lie in .sev files of the block (their channels are among Channels),
    // whether or not the index has records of it.
    bool InChannelFiles = false;
};

// What a block's index offers for export. Only records whose Code, read as a signed number, is
// above 2 belong to a store; the first record of each store defines it, and its type decides
// whether the store is listed (snippet, strobe, stream: offered; scalar: listed as such only) or
// not.
struct BlockIndexScan {
    bool Opened = false;     // false: the index did not open (Failure says why)
    bool ReadFailed = false; // the scan stopped at a read error; what was read before is kept
    // The open or the read that failed, where one did; or, with the index read whole, the
    // listing of the block's folder for its .sev files, whose streams are then not offered.
    Result Failure;
    // The listed stores (snippet, strobe, stream and scalar stores), keyed by Code as an unsigned
    // number: ascending keys are the order the stores are offered in (the fourth character
    // weighs most). A catalog offers all but the scalar stores, and an offset store only with
    // its onset store (StoreCatalog::Choices).
    std::map<uint32_t, ScannedStore> Stores;
    // The stores of other types, each as its first record describes it, in the order the index
    // first names them. Their records are not counted nor their channels kept per store.
    std::vector<StoreInfo> UnofferedStores;
    // Every non-zero channel of a snippet or stream store's records (and of its .sev files), in
    // ascending order: the channels a selection is made from. The channels of strobe, scalar and
    // other stores are no channels a conversion exports.
    std::vector<uint16_t> Channels;
};

// Reads the whole index once, through a buffer. A final fragment shorter than a record ends it.
// The .sev files in the index's folder add their stores as streams, and their channels.
// A stream's .sev file that cannot be read is left out, as the conversion tells.
BlockIndexScan ScanBlockIndex(const wxString& tsqPath, FileSystem& files = SystemFileSystem());

// Adds what a scan met to a store catalog and a channel selection without changing entries
// already there: the first store seen under a code keeps its description, and a channel switched
// off stays off when the same block is scanned again. New channels come in selected.
void MergeBlockScan(const BlockIndexScan& scan, StoreCatalog& stores,
                    std::map<uint16_t, bool>& channelSelection);
