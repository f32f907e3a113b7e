#pragma once

#include <string>
#include <vector>

// What became of one item of a batch that was not done: its path as printed, and why.
struct ItemOutcome {
    std::string Path;
    std::string Reason;
};

// The one line both command-line tools end a batch with:
// "<program>: N done, N skipped, N failed", then "; skipped PATH (REASON)" for each skipped item
// and "; failed PATH (REASON)" for each failed one.
inline std::string SummaryLine(const std::string& program, size_t done,
                               const std::vector<ItemOutcome>& skipped,
                               const std::vector<ItemOutcome>& failed) {
    std::string line = program + ": " + std::to_string(done) + " done, " +
                       std::to_string(skipped.size()) + " skipped, " +
                       std::to_string(failed.size()) + " failed";
    for (const ItemOutcome& item : skipped) {
        line += "; skipped " + item.Path + " (" + item.Reason + ")";
    }
    for (const ItemOutcome& item : failed) {
        line += "; failed " + item.Path + " (" + item.Reason + ")";
    }
    return line;
}
