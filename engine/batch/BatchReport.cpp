#include "engine/batch/BatchReport.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <wx/arrstr.h>

#include "base/NameOrder.h"
#include "engine/batch/ProblemWords.h"
#include "engine/conversion/FileNamingLog.h"

namespace {
// A message box taller than the screen helps nobody. The first blocks are told in full; each
// block after them is named on one line with the others of its reason, numbered names in a
// series as one ("Block-14 to Block-40"), while the box has room; the rest is counted. Heights
// are reckoned in lines of kLineWidth characters, about where a message box wraps its text.
constexpr size_t kLineWidth = 64;
constexpr size_t kBoxLines = 50; // the whole text, which fits a screen 1024 pixels high
constexpr size_t kBlocksInFull = 12;
constexpr size_t kFullLines = 30; // the blocks told in full, the blank lines between included
constexpr size_t kMessagesShownPerBlock = 4;
constexpr size_t kReasonLines = 8;  // reasons told after the blocks in full
constexpr size_t kMinNameLines = 4; // the room for names after them, however long the reasons

// The height of the text in lines as a message box wraps them.
size_t ScreenLines(const wxString& text) {
    size_t lines = 0;
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        lines += std::max<size_t>(1, (line.length() + kLineWidth - 1) / kLineWidth);
    }
    return lines;
}

wxString Times(uint64_t count) {
    return count == 1 ? wxString() : " (" + GroupedCount(count) + " times)";
}

// The names a message quotes, as the toolkit quotes them: 'name', opened at the start or after a
// space and closed before a space, a full stop, a comma, a parenthesis or the end (the
// apostrophe of "can't" opens nothing).
std::vector<wxString> QuotedNames(const wxString& message) {
    std::vector<wxString> names;
    const auto closes = [&](size_t at) {
        return at + 1 == message.length() || wxString(" .,)").Find(message[at + 1]) != wxNOT_FOUND;
    };
    for (size_t open = message.find('\''); open != wxString::npos;
         open = message.find('\'', open + 1)) {
        if (open > 0 && message[open - 1] != ' ') {
            continue;
        }
        size_t close = message.find('\'', open + 1);
        while (close != wxString::npos && !closes(close)) {
            close = message.find('\'', close + 1);
        }
        if (close == wxString::npos) {
            break;
        }
        names.push_back(message.substr(open + 1, close - open - 1));
        open = close;
    }
    return names;
}

// The block's reason says all the message says: the same system error, about files it names.
bool RepeatsReason(const wxString& message, const wxString& systemError, const wxString& reason) {
    if (systemError.empty() || reason.Find(systemError) == wxNOT_FOUND) {
        return false;
    }
    const std::vector<wxString> names = QuotedNames(message);
    return !names.empty() && std::all_of(names.begin(), names.end(), [&](const wxString& name) {
        return reason.Find(name) != wxNOT_FOUND;
    });
}

// Names in a listing: one name, or a series of numbered names.
struct NameItem {
    wxString Text;
    size_t Count;
};

// The names, in natural order, with each series of three or more as "first to last".
std::vector<NameItem> NameItems(const std::vector<wxString>& names) {
    std::vector<NameItem> items;
    for (size_t first = 0; first < names.size();) {
        size_t last = first;
        while (last + 1 < names.size() && names[last + 1] == NextNumberedName(names[last])) {
            ++last;
        }
        if (last - first >= 2) {
            items.push_back({names[first] + " to " + names[last], last - first + 1});
        } else {
            for (size_t i = first; i <= last; ++i) {
                items.push_back({names[i], 1});
            }
        }
        first = last + 1;
    }
    return items;
}

// The characters the items take in a listing.
size_t ListingLength(const std::vector<NameItem>& items) {
    size_t length = 0;
    for (const NameItem& item : items) {
        length += item.Text.length() + 2; // ", "
    }
    return length;
}

// "A, B, C-1 to C-9 was/were": the names while their share of characters lasts, the rest
// counted.
wxString NamesWithVerb(const std::vector<NameItem>& items, size_t share) {
    wxString text;
    size_t named = 0;
    size_t all = 0;
    for (const NameItem& item : items) {
        if (all == named && item.Text.length() + 2 <= share) {
            share -= item.Text.length() + 2;
            text << (text.empty() ? "" : ", ") << item.Text;
            named += item.Count;
        }
        all += item.Count;
    }
    const size_t rest = all - named;
    if (named == 0) {
        text = GroupedCount(rest) + (rest == 1 ? " block" : " blocks");
    } else if (rest > 0) {
        text << " and " << GroupedCount(rest) << " more";
    }
    return text + (all == 1 ? " was" : " were");
}

// The bound shared out among lines that need so much: what a line needs less than an even
// share goes to the others.
std::vector<size_t> ShareOut(size_t bound, const std::vector<size_t>& needs) {
    std::vector<size_t> shares(needs.size(), 0);
    std::vector<size_t> open(needs.size());
    for (size_t i = 0; i < needs.size(); ++i) {
        open[i] = i;
    }
    while (!open.empty()) {
        const size_t even = bound / open.size();
        std::vector<size_t> stillOpen;
        for (size_t line : open) {
            if (needs[line] <= even) {
                shares[line] = needs[line];
                bound -= needs[line];
            } else {
                stillOpen.push_back(line);
            }
        }
        if (stillOpen.size() == open.size()) { // each wants more than its share: even shares
            for (size_t line : open) {
                shares[line] = even;
            }
            break;
        }
        open = stillOpen;
    }
    return shares;
}

} // namespace

wxString EndSentence(const wxString& text) {
    return text.empty() || text.EndsWith(".") ? text : text + ".";
}

BatchReport BatchReport::Of(const ConversionBatchReport& batch) {
    const auto told = [&](const BlockReport& block) {
        return CountsAsBlock(block, batch.AllBlocks);
    };
    // The progress counted the same blocks.
    BatchReport report(batch.BlockCount());
    for (const LoggedMessage& message : batch.Messages) {
        report.AddMessage(message.Text, message.SystemError);
    }
    if (!batch.NothingToConvert.empty()) {
        report.NothingToConvert(batch.NothingToConvert.Left(1).Upper() +
                                batch.NothingToConvert.Mid(1));
    }
    for (const BlockReport& block : batch.Blocks) {
        if (!told(block)) {
            continue;
        }
        report.StartBlock(block.Name, block.PlxPath);
        if (block.Fate != BlockFate::Converted && block.Fate != BlockFate::SkippedByChoice) {
            report.NotConverted(block.Reason);
        }
        report.AddChecks(block.Checks);
        report.AddWarnings(block.Warnings);
        for (const LoggedMessage& message : block.Messages) {
            report.AddMessage(message.Text, message.SystemError);
        }
    }
    return report;
}

BatchReport::Entry& BatchReport::Current() {
    if (m_entries.empty()) {
        m_entries.push_back(Entry{});
    }
    return m_entries.back();
}

void BatchReport::StartBlock(const wxString& name, const wxString& plxPath) {
    m_entries.push_back(Entry{name, plxPath, {}, {}, {}, {}});
}

void BatchReport::NotConverted(const wxString& reason) {
    Entry& entry = Current();
    if (entry.Reason.empty()) {
        ++m_notConverted;
    }
    entry.Reason = reason;
}

void BatchReport::AddChecks(const std::vector<FailedCheckTally::Check>& checks) {
    Entry& entry = Current();
    entry.Checks.insert(entry.Checks.end(), checks.begin(), checks.end());
}

void BatchReport::AddWarnings(const std::vector<wxString>& warnings) {
    Entry& entry = Current();
    entry.Warnings.insert(entry.Warnings.end(), warnings.begin(), warnings.end());
}

bool BatchReport::Entry::Told() const {
    return !Reason.empty() || !Checks.empty() || !Warnings.empty() || !Messages.empty();
}

void BatchReport::AddMessage(const wxString& text, const wxString& systemError) {
    const wxString message = NamePlxFileBeingMade(text, Current().PlxPath);
    auto& messages = Current().Messages;
    const auto same = std::find_if(messages.begin(), messages.end(),
                                   [&](const Message& known) { return known.Text == message; });
    if (same != messages.end()) {
        ++same->Count;
    } else {
        messages.push_back({message, systemError});
    }
}

std::vector<BatchReport::Message> BatchReport::Entry::MessagesShown() const {
    std::vector<Message> shown;
    std::copy_if(Messages.begin(), Messages.end(), std::back_inserter(shown),
                 [&](const Message& m) { return !RepeatsReason(m.Text, m.SystemError, Reason); });
    return shown;
}

void BatchReport::NothingToConvert(const wxString& reason) {
    m_nothingToConvert = reason;
}

bool BatchReport::Empty() const {
    return !HasFailures() && std::none_of(m_entries.begin(), m_entries.end(),
                                          [](const Entry& e) { return e.Told(); });
}

wxString BatchReport::InFull(const Entry& entry) {
    wxString text;
    if (!entry.Reason.empty()) {
        text << entry.Name << " was not converted: " << EndSentence(entry.Reason) << "\n";
    } else if (!entry.Name.empty()) {
        text << entry.Name << " was converted, but:\n";
    }
    const wxString block = entry.Name.empty() ? wxString("the block") : entry.Name;
    for (const FailedCheckTally::Check& check : entry.Checks) {
        text << "    " << EndSentence(CountedFailedCheckSentence(check.Id, check.Count, block))
             << "\n";
    }
    for (const wxString& warning : entry.Warnings) {
        text << "    " << EndSentence(warning) << "\n";
    }
    const std::vector<Message> messages = entry.MessagesShown();
    for (size_t i = 0; i < messages.size(); ++i) {
        if (i == kMessagesShownPerBlock) {
            text << wxString::Format("    and %zu more messages.\n", messages.size() - i);
            break;
        }
        text << "    " << EndSentence(messages[i].Text + Times(messages[i].Count)) << "\n";
    }
    return text;
}

wxString BatchReport::ByReason(const std::vector<const Entry*>& entries, size_t linesLeft) {
    // Reasons in the order of their first block; the blocks of reasons beyond the bound
    // together after them, and the blocks converted with something to say last.
    std::vector<std::pair<wxString, std::vector<wxString>>> reasons;
    std::vector<wxString> otherReasons;
    std::vector<wxString> converted;
    for (const Entry* entry : entries) {
        if (entry->Reason.empty()) {
            converted.push_back(entry->Name);
            continue;
        }
        const auto same = std::find_if(reasons.begin(), reasons.end(), [&](const auto& known) {
            return known.first == entry->Reason;
        });
        if (same != reasons.end()) {
            same->second.push_back(entry->Name);
        } else if (reasons.size() < kReasonLines) {
            reasons.push_back({entry->Reason, {entry->Name}});
        } else {
            otherReasons.push_back(entry->Name);
        }
    }
    // Each line names its blocks while its share of the names' room lasts.
    std::vector<std::pair<std::vector<NameItem>, wxString>> lines;
    for (const auto& [reason, names] : reasons) {
        lines.push_back({NameItems(names), " not converted: " + EndSentence(reason)});
    }
    if (!otherReasons.empty()) {
        lines.push_back({NameItems(otherReasons), otherReasons.size() == 1
                                                      ? " not converted, for another reason."
                                                      : " not converted, for other reasons."});
    }
    if (!converted.empty()) {
        lines.push_back({NameItems(converted),
                         " converted, with failed checks, warnings or messages not shown "
                         "here."});
    }
    // The names get the room the reasons leave.
    size_t reasonLines = 0;
    std::vector<size_t> needs;
    for (const auto& line : lines) {
        reasonLines += ScreenLines(" were" + line.second);
        needs.push_back(ListingLength(line.first));
    }
    const size_t nameLines =
        std::max(kMinNameLines, linesLeft > reasonLines ? linesLeft - reasonLines : 0);
    const std::vector<size_t> shares = ShareOut(nameLines * kLineWidth, needs);
    wxString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text << NamesWithVerb(lines[i].first, shares[i]) << lines[i].second << "\n";
    }
    return text;
}

wxString BatchReport::Text() const {
    wxString text;
    if (!m_nothingToConvert.empty()) {
        text << m_nothingToConvert << ".\n";
    } else if (m_notConverted > 0 && m_blockCount > 1) {
        text << wxString::Format("%s of %s blocks %s not converted.\n",
                                 GroupedCount(static_cast<uint64_t>(m_notConverted)),
                                 GroupedCount(static_cast<uint64_t>(m_blockCount)),
                                 m_notConverted == 1 ? "was" : "were");
    }

    // The blocks with something to say, in the order a user looks for them by name (the batch's
    // own messages first); the batch itself went in the folder's order.
    std::vector<const Entry*> told;
    for (const Entry& entry : m_entries) {
        if (entry.Told()) {
            told.push_back(&entry);
        }
    }
    std::stable_sort(told.begin(), told.end(), [](const Entry* a, const Entry* b) {
        if (a->Name.empty() || b->Name.empty()) {
            return a->Name.empty() && !b->Name.empty();
        }
        return NaturallyBefore(a->Name, b->Name);
    });

    // The first blocks in full while they fit (the first one always), each after a blank line.
    size_t inFull = 0;
    size_t fullLines = 0;
    for (; inFull < told.size() && inFull < kBlocksInFull; ++inFull) {
        const wxString block = InFull(*told[inFull]);
        const size_t lines = ScreenLines(block.Left(block.length() - 1)) + 1;
        if (inFull > 0 && fullLines + lines > kFullLines) {
            break;
        }
        text << (text.empty() ? "" : "\n") << block;
        fullLines += lines;
    }
    if (inFull < told.size()) {
        text << "\n";
        const size_t used = ScreenLines(text);
        text << ByReason(std::vector<const Entry*>(told.begin() + inFull, told.end()),
                         kBoxLines > used ? kBoxLines - used : 0);
    }
    text.Trim();
    return text;
}
