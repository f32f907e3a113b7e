#include "engine/conversion/StoreChoiceCheck.h"

#include <algorithm>
#include <utility>

#include "formats/tdt/StoreCode.h"

namespace {

// The kind as the options name it.
const char* KindWords(StoreKind kind) {
    switch (kind) {
    case StoreKind::Spike:
        return "a spike";
    case StoreKind::Event:
        return "an event";
    case StoreKind::Lfp:
        return "an LFP";
    case StoreKind::Other:
        break;
    }
    return "another";
}

// "A", "A and B", "A, B and C".
wxString Listed(const std::vector<wxString>& items) {
    wxString text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " and " : ", ";
        }
        text += items[i];
    }
    return text;
}

wxString ChannelWords(const std::vector<uint16_t>& channels) {
    return wxString::Format(channels.size() == 1 ? "channel %s is" : "channels %s are",
                            ChannelRanges(channels));
}

bool ChannelsOfItsOwn(StoreKind kind) {
    return kind == StoreKind::Spike || kind == StoreKind::Lfp;
}

} // namespace

std::vector<ChosenStore> ChosenStores(const ConversionSettings& settings) {
    std::vector<ChosenStore> stores;
    if (settings.SpikeStore.Code != 0) {
        stores.push_back({settings.SpikeStore.Code, StoreKind::Spike});
    }
    for (const StoreInfo& events : settings.EventStores) {
        if (events.Code != 0) {
            stores.push_back({events.Code, StoreKind::Event});
        }
    }
    if (settings.LfpStore.Code != 0) {
        stores.push_back({settings.LfpStore.Code, StoreKind::Lfp});
    }
    return stores;
}

wxString ChannelsInNoStore(const std::vector<uint16_t>& selected,
                           const std::vector<StoreChannels>& stores) {
    std::vector<uint16_t> strays;
    for (uint16_t channel : selected) {
        const bool held = std::any_of(stores.begin(), stores.end(), [&](const StoreChannels& s) {
            return std::binary_search(s.Channels.begin(), s.Channels.end(), channel);
        });
        if (!held) {
            strays.push_back(channel);
        }
    }
    if (strays.empty()) {
        return wxString();
    }
    std::vector<wxString> held;
    for (const StoreChannels& store : stores) {
        held.push_back(wxString::Format("%s has %s", StoreCodeToText(store.Code),
                                        ChannelRanges(store.Channels)));
    }
    return wxString::Format("%s in no chosen store (%s)", ChannelWords(strays),
                            held.empty() ? wxString("no spike or LFP store is chosen")
                                         : Listed(held));
}

ChosenStoresMet::ChosenStoresMet(const ConversionSettings& settings) {
    bool channelsMatter = false;
    for (const ChosenStore& chosen : ChosenStores(settings)) {
        Store store;
        store.Chosen = chosen;
        m_stores.push_back(store);
        channelsMatter = channelsMatter || ChannelsOfItsOwn(chosen.Kind);
    }
    // Converting a whole tank, every channel is exported; a selection with every entry ticked
    // is the one made for the block, all of it.
    const auto& selection = settings.ChannelSelection;
    const bool narrowed = std::any_of(selection.begin(), selection.end(),
                                      [](const auto& entry) { return !entry.second; });
    if (!settings.ConvertAllBlocks && narrowed && channelsMatter) {
        for (const auto& [channel, ticked] : selection) {
            if (ticked) {
                m_narrowedSelection.push_back(channel);
            }
        }
    }
}

void ChosenStoresMet::NoteOfStore(const TankIndexRecord& record, Store& store) {
    const StoreKind kind = StoreKindOf(record.Type);
    if (kind != store.Chosen.Kind) {
        if (kind != StoreKind::Other) {
            store.OtherKind = kind;
        }
        return;
    }
    store.Met = true;
    store.InDataFile = store.InDataFile || record.Type == Stream;
    if (record.Channel != 0) {
        store.Channels.set(record.Channel);
    }
}

void ChosenStoresMet::NoteChannelFiles(uint32_t code, const ChannelFileStore& files) {
    for (Store& store : m_stores) {
        if (store.Chosen.Code != code || store.Chosen.Kind != StoreKind::Lfp) {
            continue;
        }
        store.Met = store.Met || !files.Channels.empty();
        for (uint16_t channel : files.Channels) {
            store.Channels.set(channel);
        }
        // Without .sev files of its own, its plain stream records are read from the .tev.
        const bool samplesInDataFile = store.InDataFile && files.Channels.empty();
        if (!files.NoSampleReadable.empty() && !samplesInDataFile) {
            m_unreadable.push_back(files.NoSampleReadable);
        }
        m_unreadStreamFiles = files.FilesUnread;
        if ((!files.NoSampleReadable.empty() && !samplesInDataFile) || !store.Met) {
            m_unreadCause = files.Cause;
        }
    }
}

wxString ChosenStoresMet::LackedStores() const {
    std::vector<wxString> absent;
    std::vector<wxString> problems;
    for (const Store& store : m_stores) {
        if (store.Met) {
            continue;
        }
        const wxString name = StoreCodeToText(store.Chosen.Code);
        if (store.Chosen.Kind == StoreKind::Lfp && !m_unreadStreamFiles.empty()) {
            // Its files may be there, unread: the block is not said to lack the store.
            problems.push_back(
                wxString::Format("%s's .sev files cannot be read: no sample of it can be read (%s)",
                                 name, m_unreadStreamFiles));
        } else if (store.OtherKind == StoreKind::Other) {
            absent.push_back(name);
        } else {
            problems.push_back(wxString::Format("the block's %s is %s store, not %s store", name,
                                                KindWords(store.OtherKind),
                                                KindWords(store.Chosen.Kind)));
        }
    }
    if (!absent.empty()) {
        problems.insert(problems.begin(),
                        wxString::Format(absent.size() == 1 ? "the block has no store %s"
                                                            : "the block has no stores %s",
                                         Listed(absent)));
    }
    problems.insert(problems.end(), m_unreadable.begin(), m_unreadable.end());
    wxString text;
    for (const wxString& problem : problems) {
        text += (text.empty() ? "" : "; ") + problem;
    }
    return text;
}

wxString ChosenStoresMet::ChannelsOfNoStore() const {
    if (m_narrowedSelection.empty()) {
        return wxString();
    }
    std::vector<StoreChannels> stores;
    for (const Store& store : m_stores) {
        if (!ChannelsOfItsOwn(store.Chosen.Kind)) {
            continue;
        }
        StoreChannels held{store.Chosen.Code, {}};
        for (size_t channel = 1; channel < store.Channels.size(); ++channel) {
            if (store.Channels.test(channel)) {
                held.Channels.push_back(static_cast<uint16_t>(channel));
            }
        }
        stores.push_back(std::move(held));
    }
    return ChannelsInNoStore(m_narrowedSelection, stores);
}

wxString ChosenStoresMet::Problem() const {
    const wxString lacked = LackedStores();
    // A store the block lacks has no channels: naming them too would say the same twice.
    return lacked.empty() ? ChannelsOfNoStore() : lacked;
}
