/*
 * Finds each store's name and sample rate in a .Tbk by searching its text, ignoring the binary
 * framing around it. ParseTbkRates cuts the bytes at the end marker, splits them into groups, and
 * asks ItemValue for a group's StoreName and SampleFreq.
 */
#include "formats/tdt/TbkFile.h"

#include <cstdlib>

namespace {
// The VALUE of the item NAME=field in a store's group; empty when there is none.
std::string ItemValue(const std::string& group, const std::string& field) {
    const std::string name = "NAME=" + field + ";";
    for (size_t at = group.find(name); at != std::string::npos;
         at = group.find(name, at + name.size())) {
        const size_t value = group.find("VALUE=", at + name.size());
        if (value == std::string::npos) {
            return std::string();
        }
        const size_t start = value + 6;
        const size_t end = group.find(';', start);
        // The value is one word, ended by ';' before any white space.
        const std::string text = group.substr(start, end == std::string::npos ? 0 : end - start);
        // A value holding white space is passed over, and the search goes on to the field's next
        // NAME= in the group.
        if (text.find_first_of(" \t\r\n") == std::string::npos) {
            return text;
        }
    }
    return std::string();
}
} // namespace

std::vector<TbkStoreRate> ParseTbkRates(const std::string& bytes) {
    std::vector<TbkStoreRate> stores;
    const std::string separator = "[STOREHDRITEM]";
    const size_t end = bytes.find("[USERNOTEDELIMITER]");
    const std::string items = bytes.substr(0, end);
    // The <= lets the last group, after the final separator, or the whole text when there is none,
    // be read; once next reaches the end, start passes it and the loop stops.
    for (size_t start = 0; start <= items.size();) {
        size_t next = items.find(separator, start);
        if (next == std::string::npos) {
            next = items.size();
        }
        const std::string group = items.substr(start, next - start);
        TbkStoreRate store;
        store.Store = ItemValue(group, "StoreName");
        // Groups without a StoreName, such as the text before the first separator, are skipped.
        if (!store.Store.empty()) {
            // strtod gives 0 when SampleFreq is missing or not a number, which callers read as no
            // rate.
            store.Rate = std::strtod(ItemValue(group, "SampleFreq").c_str(), nullptr);
            stores.push_back(store);
        }
        start = next + separator.size();
    }
    return stores;
}
