#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/StoreCatalog.h"
#include "formats/tdt/TankIndexRecord.h"

// Whether a block holds what the user chose to export. The options are made once for a whole
// batch, and the options dialog keeps the stores and channels of the block it read before, so a
// block may lack a chosen store, or the chosen channels. Such a block fails with the reason
// before anything of its PLX file is written: a file without what was asked for would pass for
// a conversion. The conversion asks after its first pass over the index, for every front-end;
// vorlend-cli asks the channel question of the block's scan before it starts.

// A store the settings choose to export.
struct ChosenStore {
    uint32_t Code = 0;
    StoreKind Kind = StoreKind::Other;
};

// The stores the settings choose, in the order spike, event, LFP; a kind not exported (code 0)
// is left out.
std::vector<ChosenStore> ChosenStores(const ConversionSettings& settings);

// Channels as ranges, as --channels takes them: "1-4,7"; "none" for no channel.
template <typename AscendingChannels> std::string ChannelRanges(const AscendingChannels& channels) {
    std::string text;
    for (auto it = channels.begin(); it != channels.end();) {
        const uint16_t first = *it;
        uint16_t last = first;
        while (++it != channels.end() && *it == last + 1) {
            last = *it;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(first);
        if (last != first) {
            text += '-';
            text += std::to_string(last);
        }
    }
    return text.empty() ? "none" : text;
}

// The channels a chosen spike or stream store has in a block.
struct StoreChannels {
    uint32_t Code = 0;
    std::vector<uint16_t> Channels; // ascending
};

// The selected channels (ascending) that none of the stores has, in one line for the user:
// "channels 5-6 are in no chosen store (LFP1 has 1-4)"; empty when each is in one of them.
wxString ChannelsInNoStore(const std::vector<uint16_t>& selected,
                           const std::vector<StoreChannels>& stores);

// What the .sev files of a block hold of a chosen stream.
struct ChannelFileStore {
    // The channels with files to read, ascending: the store is met with them even where the
    // index has no record of it.
    std::vector<uint16_t> Channels;
    // Why not one sample of it can be read though its records say it lies in .sev files, in one
    // line for the user; empty when some can, or none says so.
    wxString NoSampleReadable;
    // Why none of its files could be taken, where some are there or the folder's listing
    // failed; empty otherwise. Cause is the failed call behind it, where one failed.
    wxString FilesUnread;
    Result Cause;
};

// What the records of a block's index show of the chosen stores, learnt record by record in the
// conversion's first pass: which of them the block has, and their channels.
class ChosenStoresMet {
public:
    explicit ChosenStoresMet(const ConversionSettings& settings);

    // Every record of the index, whatever its store.
    void Note(const TankIndexRecord& record) {
        for (Store& store : m_stores) {
            if (static_cast<uint32_t>(record.Code) == store.Chosen.Code) {
                NoteOfStore(record, store);
            }
        }
    }

    // What the block's .sev files hold of the chosen stream, after the first pass.
    void NoteChannelFiles(uint32_t code, const ChannelFileStore& files);

    // Why the block cannot be converted as the settings ask, in one line for the user: the
    // chosen stores it lacks or cannot read a sample of, or, with the selection of channels
    // narrowed (not every entry ticked, one block converted), the ticked channels no chosen spike
    // or stream store of it has. Empty when it holds what was chosen.
    wxString Problem() const;
    // The failed system call behind the problem, where one is behind it (a .sev file that could
    // not be read); Ok otherwise.
    const Result& Cause() const { return m_unreadCause; }

private:
    struct Store {
        ChosenStore Chosen;
        bool Met = false;
        StoreKind OtherKind = StoreKind::Other; // a record of its code was of this kind
        bool InDataFile = false;                // a stream record of it lies in the .tev
        std::bitset<65536> Channels;
    };
    static void NoteOfStore(const TankIndexRecord& record, Store& store);
    wxString LackedStores() const;
    wxString ChannelsOfNoStore() const;

    std::vector<Store> m_stores;
    std::vector<wxString> m_unreadable;
    wxString m_unreadStreamFiles; // why the chosen stream's .sev files cannot be read
    Result m_unreadCause;
    std::vector<uint16_t> m_narrowedSelection; // the ticked channels, where some are not
};
