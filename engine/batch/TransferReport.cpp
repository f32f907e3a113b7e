#include "engine/batch/TransferReport.h"

namespace {

wxString Files(size_t count) {
    return wxString::Format(count == 1 ? "%zu PLX file" : "%zu PLX files", count);
}

// The first line: how many files went through, failed and were never tried.
wxString Headline(const TransferBatchReport& batch) {
    const size_t notTried = batch.Count(TransferFate::NotTriedAfterFailure) +
                            batch.Count(TransferFate::NotTriedAfterInterruption);
    const size_t nothing = batch.Count(TransferFate::NothingToWrite);
    wxString line = wxString::Format("The sort codes of %zu of %s were transferred; %zu failed",
                                     batch.Count(TransferFate::Done), Files(batch.Items.size()),
                                     batch.Count(TransferFate::Failed));
    if (nothing > 0) {
        line << wxString::Format(", %zu had no spikes to write back", nothing);
    }
    if (notTried > 0) {
        line << wxString::Format(
            notTried == 1 ? " and %zu was not tried" : " and %zu were not tried", notTried);
    }
    return line + ".";
}

wxString Transferred(const TransferItem& item) {
    const TransferResult& result = item.Result;
    const bool sortFile = result.Into == UnitsInto::SortFile;
    wxString text = item.File + " into " + result.TargetFile;
    if (!result.BackupFile.empty()) {
        text << (sortFile ? "; the sort file it replaced is kept as "
                          : "; the index it replaced is kept as ")
             << result.BackupFile;
    }
    text << ".";
    for (const wxString& note : result.Notes) {
        text << "\n" << note << ".";
    }
    return text;
}

// The failure in the words brindle-cli gives it, and what it left: nothing of the block is ever
// changed by a transfer that fails, and the index it names is the block's, never a file the
// transfer made on the way.
wxString Failed(const TransferItem& item) {
    const TransferResult& result = item.Result;
    wxString text = item.File + ":";
    for (const wxString& line : FailureLines(result)) {
        text << "\n" << line;
    }
    const TransferPaths& paths = result.Paths;
    if (!result.SortFolder.empty()) {
        text << "\nThe sorts in " << result.SortFolder << " and the index of the block were left "
             << "as they were.";
    } else if (paths.IndexFile.empty()) {
        text << "\nNothing in the block folder " << paths.BlockFolder << " was changed.";
    } else {
        text << "\nThe index " << paths.IndexFile << " of the block " << paths.BlockFolder
             << " was left as it was.";
    }
    return text;
}

// The files of one fate under a heading of their own; nothing when there are none.
wxString Section(const TransferBatchReport& batch, TransferFate fate, const wxString& heading,
                 wxString (*tell)(const TransferItem&)) {
    wxString text;
    for (const TransferItem& item : batch.Items) {
        if (item.Fate == fate) {
            text << "\n" << (tell ? tell(item) : item.File);
        }
    }
    return text.empty() ? wxString() : "\n\n" + heading + text;
}

} // namespace

std::vector<wxString> FailureLines(const TransferResult& result) {
    std::vector<wxString> lines{TransferMessage(result)};
    if (result.Stage == TransferStage::CountMismatch) {
        lines.push_back(TransferReason(result));
    }
    return lines;
}

wxString TransferReportText(const TransferBatchReport& batch) {
    if (batch.Count(TransferFate::Failed) == 0 && batch.Count(TransferFate::NothingToWrite) == 0) {
        return wxString();
    }
    return Headline(batch) + Section(batch, TransferFate::Done, "Transferred:", Transferred) +
           Section(batch, TransferFate::NothingToWrite,
                   "Nothing to write back (no spikes; the block was left as it is):", nullptr) +
           Section(batch, TransferFate::Failed, "Failed:", Failed) +
           Section(batch, TransferFate::NotTriedAfterFailure,
                   "Not tried after the failure:", nullptr) +
           Section(batch, TransferFate::NotTriedAfterInterruption,
                   "Not tried after an interruption:", nullptr);
}
