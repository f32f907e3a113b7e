/*
 * Gathers, block by block, what went wrong in a conversion batch and turns it into one message
 * text. While a BatchReportLog lives, it is the active wxLog target: records of message level or
 * more severe become the report's messages, with the system error text when the record carries a
 * code, and lesser records go to the target it replaced. StartBlock opens the entry that later
 * NotConverted, AddChecks and AddMessage calls fill, and Current makes an unnamed entry for calls
 * that come before any block. Text writes a header, then the blocks with something to say, each
 * with its failed checks and its messages.
 */
#include "converter/BatchReport.h"

#include <algorithm>
#include <iterator>

#include "converter/FileNamingLog.h"

namespace {
// A message box taller than the screen helps nobody: beyond these, the rest is counted.
constexpr size_t kBlocksShown = 12;
constexpr size_t kMessagesShownPerBlock = 4;

wxString Times(uint64_t count) {
    // Empty for a single occurrence; 1500 gives " (1 500 times)".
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
        // A quote opens a name only at the start or after a space, so the apostrophe of "can't" is
        // passed over.
        if (open > 0 && message[open - 1] != ' ') {
            continue;
        }
        size_t close = message.find('\'', open + 1);
        // Apostrophes inside a name are skipped: in "'don't mind'." the one after "don" is
        // followed by 't' and closes nothing.
        while (close != wxString::npos && !closes(close)) {
            close = message.find('\'', close + 1);
        }
        // A quote that never closes ends the search; names found before it are kept.
        if (close == wxString::npos) {
            break;
        }
        names.push_back(message.substr(open + 1, close - open - 1));
        // The search goes on after the closing quote, so it is not taken as the next opening one.
        open = close;
    }
    return names;
}

// The block's reason says all the message says: the same system error, about files it names.
bool RepeatsReason(const wxString& message, const wxString& systemError, const wxString& reason) {
    // Without a system error, or with one the reason does not contain, the message is always
    // shown.
    if (systemError.empty() || reason.Find(systemError) == wxNOT_FOUND) {
        return false;
    }
    const std::vector<wxString> names = QuotedNames(message);
    // A message that quotes no names is kept even when its system error matches.
    return !names.empty() && std::all_of(names.begin(), names.end(), [&](const wxString& name) {
        return reason.Find(name) != wxNOT_FOUND;
    });
}
} // namespace

wxString GroupedCount(uint64_t count) {
    wxString digits = wxString::Format("%llu", static_cast<unsigned long long>(count));
    // Puts a space before each group of three digits from the right: 1234567 gives "1 234 567",
    // and 123 is left as it is.
    for (size_t at = digits.length(); at > 3; at -= 3) {
        digits.insert(at - 3, " ");
    }
    return digits;
}

BatchReport::Entry& BatchReport::Current() {
    if (m_entries.empty()) {
        m_entries.push_back(Entry{});
    }
    return m_entries.back();
}

void BatchReport::StartBlock(const wxString& name, const wxString& plxPath) {
    m_entries.push_back(Entry{name, plxPath, {}, {}, {}});
}

void BatchReport::NotConverted(const wxString& reason) {
    Entry& entry = Current();
    // A block is counted once, however often it fails; the last reason replaces the earlier ones.
    if (entry.Reason.empty()) {
        ++m_notConverted;
    }
    entry.Reason = reason;
}

void BatchReport::AddChecks(const std::vector<FailedCheckTally::Check>& checks) {
    Entry& entry = Current();
    entry.Checks.insert(entry.Checks.end(), checks.begin(), checks.end());
}

void BatchReport::AddMessage(const wxString& text, const wxString& systemError) {
    // Messages are compared after the PLX file's name is put in, so identical ones become one
    // message with a count.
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
    // Besides HasFailures, the report is empty only when no entry has a check or a message.
    return !HasFailures() && std::all_of(m_entries.begin(), m_entries.end(), [](const Entry& e) {
        return e.Checks.empty() && e.Messages.empty();
    });
}

wxString BatchReport::Text() const {
    wxString text;
    if (!m_nothingToConvert.empty()) {
        text << m_nothingToConvert << ".\n";
    } else if (m_notConverted > 0 && m_blockCount > 1) {
        text << wxString::Format("%d of %d blocks %s not converted.\n", m_notConverted,
                                 m_blockCount, m_notConverted == 1 ? "was" : "were");
    }

    size_t blocksShown = 0;
    size_t blocksLeft = 0;
    for (const Entry& entry : m_entries) {
        // Blocks with nothing to say are skipped and do not count towards the limit.
        if (entry.Reason.empty() && entry.Checks.empty() && entry.Messages.empty()) {
            continue;
        }
        // After the twelfth block with something to say, the rest are only counted for the closing
        // line.
        if (blocksShown == kBlocksShown) {
            ++blocksLeft;
            continue;
        }
        ++blocksShown;
        if (!text.empty()) {
            text << "\n";
        }
        if (!entry.Reason.empty()) {
            // The system's reason may end its sentence itself (Windows' texts do).
            text << entry.Name << " was not converted: " << entry.Reason
                 << (entry.Reason.EndsWith(".") ? "\n" : ".\n");
        } else if (!entry.Name.empty()) {
            // The entry made by Current has no name and gets no heading line.
            text << entry.Name << " was converted, but:\n";
        }
        for (const FailedCheckTally::Check& check : entry.Checks) {
            text << "    '" << check.Condition << "' failed for " << GroupedCount(check.Count)
                 << (check.Count == 1 ? " record" : " records")
                 << (entry.Name.empty() ? wxString() : " of " + entry.Name) << "\n";
        }
        const std::vector<Message> messages = entry.MessagesShown();
        for (size_t i = 0; i < messages.size(); ++i) {
            // With 7 messages shown, 4 are written, then "and 3 more messages".
            if (i == kMessagesShownPerBlock) {
                text << wxString::Format("    and %zu more messages\n", messages.size() - i);
                break;
            }
            text << "    " << messages[i].Text << Times(messages[i].Count) << "\n";
        }
    }
    if (blocksLeft > 0) {
        text << wxString::Format("\n... and %zu more blocks.\n", blocksLeft);
    }
    // Trim removes the final newline and any blank line left at the end.
    text.Trim();
    return text;
}

BatchReportLog::BatchReportLog(BatchReport& report)
    : m_report(report), m_previous(wxLog::GetActiveTarget()) {
    // The report must outlive this log, which keeps a reference to it; the destructor puts the
    // previous target back.
    wxLog::SetActiveTarget(this);
}

BatchReportLog::~BatchReportLog() {
    wxLog::SetActiveTarget(m_previous);
}

void BatchReportLog::DoLogRecord(wxLogLevel level, const wxString& message,
                                 const wxLogRecordInfo& info) {
    // In wxLog, lower levels are more severe, so errors, warnings and messages go to the report.
    if (level <= wxLOG_Message) {
        wxUIntPtr systemError = 0;
        m_report.AddMessage(message, info.GetNumValue(wxLOG_KEY_SYS_ERROR_CODE, &systemError)
                                         ? wxSysErrorMsgStr(static_cast<unsigned long>(systemError))
                                         : wxString());
    } else if (m_previous) {
        // With no previous target, lesser records are dropped.
        m_previous->LogRecord(level, message, info);
    }
}
