#include "converter/BatchReport.h"

#include <algorithm>

#include "converter/FileNamingLog.h"

namespace {
// A message box taller than the screen helps nobody: beyond these, the rest is counted.
constexpr size_t kBlocksShown = 12;
constexpr size_t kMessagesShownPerBlock = 4;

wxString Times(uint64_t count) {
    return count == 1 ? wxString() : " (" + GroupedCount(count) + " times)";
}
} // namespace

wxString GroupedCount(uint64_t count) {
    wxString digits = wxString::Format("%llu", static_cast<unsigned long long>(count));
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
    if (entry.Reason.empty()) {
        ++m_notConverted;
    }
    entry.Reason = reason;
}

void BatchReport::AddChecks(const std::vector<FailedCheckTally::Check>& checks) {
    Entry& entry = Current();
    entry.Checks.insert(entry.Checks.end(), checks.begin(), checks.end());
}

void BatchReport::AddMessage(const wxString& text) {
    const wxString message = NamePlxFileBeingMade(text, Current().PlxPath);
    auto& messages = Current().Messages;
    const auto same = std::find_if(messages.begin(), messages.end(),
                                   [&](const auto& known) { return known.first == message; });
    if (same != messages.end()) {
        ++same->second;
    } else {
        messages.emplace_back(message, 1);
    }
}

void BatchReport::NothingToConvert(const wxString& reason) {
    m_nothingToConvert = reason;
}

bool BatchReport::Empty() const {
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
        if (entry.Reason.empty() && entry.Checks.empty() && entry.Messages.empty()) {
            continue;
        }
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
            text << entry.Name << " was converted, but:\n";
        }
        for (const FailedCheckTally::Check& check : entry.Checks) {
            text << "    '" << check.Condition << "' failed for " << GroupedCount(check.Count)
                 << (check.Count == 1 ? " record" : " records")
                 << (entry.Name.empty() ? wxString() : " of " + entry.Name) << "\n";
        }
        for (size_t i = 0; i < entry.Messages.size(); ++i) {
            if (i == kMessagesShownPerBlock) {
                text << wxString::Format("    and %zu more messages\n", entry.Messages.size() - i);
                break;
            }
            text << "    " << entry.Messages[i].first << Times(entry.Messages[i].second) << "\n";
        }
    }
    if (blocksLeft > 0) {
        text << wxString::Format("\n... and %zu more blocks.\n", blocksLeft);
    }
    text.Trim();
    return text;
}

BatchReportLog::BatchReportLog(BatchReport& report)
    : m_report(report), m_previous(wxLog::GetActiveTarget()) {
    wxLog::SetActiveTarget(this);
}

BatchReportLog::~BatchReportLog() {
    wxLog::SetActiveTarget(m_previous);
}

void BatchReportLog::DoLogRecord(wxLogLevel level, const wxString& message,
                                 const wxLogRecordInfo& info) {
    if (level <= wxLOG_Message) {
        m_report.AddMessage(message);
    } else if (m_previous) {
        m_previous->LogRecord(level, message, info);
    }
}
