#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "base/FailedCheck.h"
#include "engine/batch/ConversionBatch.h"

// What a batch of blocks did not do, told to the user once, at its end: each block that was not
// converted with its reason, the failed checks of each block with their counts, and the
// toolkit's messages of the batch, each under the block it came with.
class BatchReport {
public:
    explicit BatchReport(int blockCount) : m_blockCount(blockCount) {}

    // The report of a batch as Vorlend's box tells it: every block of the batch counts, and so
    // does each folder that looks like a block that lost a file; a folder of the tank that holds
    // nothing of a block goes unmentioned. A block the user chose not to overwrite is no failure.
    static BatchReport Of(const ConversionBatchReport& batch);

    // Messages and checks from now on belong to this block, whose PLX file is named so.
    void StartBlock(const wxString& name, const wxString& plxPath);
    // The block named last was not converted, for this reason (one line, no full stop).
    void NotConverted(const wxString& reason);
    // The checks that failed while the block named last was converted.
    void AddChecks(const std::vector<FailedCheckTally::Check>& checks);
    // What looked damaged in the block named last, converted all the same (one line each, no
    // full stop).
    void AddWarnings(const std::vector<wxString>& warnings);
    // A message of the toolkit, with the system's reason it carries (empty when none); one
    // logged before any block belongs to the batch. The PLX file being made is named as the PLX
    // file. A message that only repeats the block's reason (the same system error for the same
    // file) is not shown.
    void AddMessage(const wxString& message, const wxString& systemError = wxString());
    // Nothing was found to convert at all.
    void NothingToConvert(const wxString& reason);

    // True when the user need not hear of the batch: every block was converted and nothing
    // failed or was logged.
    bool Empty() const;
    // True when some block was not converted.
    bool HasFailures() const { return m_notConverted > 0 || !m_nothingToConvert.empty(); }
    wxString Text() const;

private:
    struct Message {
        wxString Text;
        wxString SystemError;
        uint64_t Count = 1;
    };
    struct Entry {
        wxString Name; // the block's name; empty for the batch itself
        wxString PlxPath;
        wxString Reason; // empty when the block was converted
        std::vector<FailedCheckTally::Check> Checks;
        std::vector<wxString> Warnings;
        std::vector<Message> Messages; // each text once, with its count

        // Something to tell of the block.
        bool Told() const;

        // The messages the user is shown: those that tell more than the reason.
        std::vector<Message> MessagesShown() const;
    };

    Entry& Current();
    // The block with its reason, its checks and its messages.
    static wxString InFull(const Entry& entry);
    // The blocks named on one line for each reason, in the order given, in about so many lines.
    static wxString ByReason(const std::vector<const Entry*>& entries, size_t linesLeft);

    int m_blockCount;
    int m_notConverted = 0;
    wxString m_nothingToConvert;
    std::vector<Entry> m_entries;
};

// A line of the report, of vorlend-cli or of a box, as it is shown: one sentence, with its full
// stop. The system's reason may end its sentence itself (Windows' texts do).
wxString EndSentence(const wxString& text);
