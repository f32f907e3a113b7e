#include "engine/conversion/StoreCatalog.h"

void StoreCatalog::Add(const StoreInfo& store) {
    // Code 0 is no store, and the free-slot mark of the table.
    if (store.Code == 0) {
        return;
    }
    if (StoreKindOf(store.Type) == StoreKind::Other) {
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

StoreInfo FirstStoreOfKind(const StoreCatalog& stores, StoreKind kind) {
    for (const auto& [code, info] : stores.Offered()) {
        if (StoreKindOf(info.Type) == kind) {
            return info;
        }
    }
    return StoreInfo{};
}
