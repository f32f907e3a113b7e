#include "engine/conversion/StoreCatalog.h"

#include "formats/tdt/StoreCode.h"

namespace {
// A store name as four bytes, a blank for each zero byte.
uint32_t PaddedName(uint32_t code) {
    uint32_t padded = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t byte = (code >> shift) & 0xFF;
        padded |= (byte == 0 ? uint32_t{' '} : byte) << shift;
    }
    return padded;
}

// The same name with a zero byte for each blank.
uint32_t ZeroPaddedName(uint32_t code) {
    uint32_t padded = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t byte = (code >> shift) & 0xFF;
        padded |= (byte == ' ' ? 0u : byte) << shift;
    }
    return padded;
}
} // namespace

bool HoldsOffsetsOf(const StoreInfo& offsets, const StoreInfo& onsets) {
    return offsets.Type == StrobeOff && onsets.Type == StrobeOn && offsets.Code != onsets.Code &&
           offsets.OnsetCode != 0 && PaddedName(offsets.OnsetCode) == PaddedName(onsets.Code);
}

std::string OffsetsChannelName(uint32_t onsetCode) {
    std::string name = StoreCodeBytes(onsetCode);
    // Synapse marks an epoc's onset store with a final '/' (its offsets with '\').
    if (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name + " off";
}

void StoreCatalog::Add(const StoreInfo& store) {
    // Code 0 is no store, and the free-slot mark of the table.
    if (store.Code == 0) {
        return;
    }
    const StoreKind kind = StoreKindOf(store.Type);
    if (kind == StoreKind::Other || kind == StoreKind::Scalar) {
        if (m_offered.count(store.Code) == 0) {
            const auto [slot, isNew] = m_unoffered.FindOrInsert(store.Code);
            if (isNew) {
                m_unoffered.ValueAt(slot) = store;
            }
        }
    } else if (m_unoffered.Find(store.Code) == m_unoffered.kNotFound) {
        m_offered.try_emplace(store.Code, store);
    }
}

const StoreInfo* StoreCatalog::Find(uint32_t code) const {
    if (const auto offered = m_offered.find(code); offered != m_offered.end()) {
        return &offered->second;
    }
    const size_t slot = code == 0 ? m_unoffered.kNotFound : m_unoffered.Find(code);
    return slot == m_unoffered.kNotFound ? nullptr : &m_unoffered.ValueAt(slot);
}

const StoreInfo* StoreCatalog::OnsetStoreOf(const StoreInfo& store) const {
    if (store.Type != StrobeOff || store.OnsetCode == 0) {
        return nullptr;
    }
    // A name of fewer than four characters may be padded with zero bytes or blanks.
    for (uint32_t code :
         {store.OnsetCode, PaddedName(store.OnsetCode), ZeroPaddedName(store.OnsetCode)}) {
        const auto onsets = m_offered.find(code);
        if (onsets != m_offered.end() && HoldsOffsetsOf(store, onsets->second)) {
            return &onsets->second;
        }
    }
    return nullptr;
}

std::vector<StoreInfo> StoreCatalog::Choices(StoreKind kind) const {
    std::vector<StoreInfo> choices;
    for (const auto& [code, info] : m_offered) {
        if (StoreKindOf(info.Type) == kind && OnsetStoreOf(info) == nullptr) {
            choices.push_back(info);
        }
    }
    return choices;
}

StoreInfo FirstStoreOfKind(const StoreCatalog& stores, StoreKind kind) {
    const std::vector<StoreInfo> choices = stores.Choices(kind);
    return choices.empty() ? StoreInfo{} : choices.front();
}
