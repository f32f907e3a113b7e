#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "engine/progress/BatchProgress.h"
#include "engine/progress/ProgressSink.h"

class wxGauge;
class wxStaticText;

// The window both programs show while they work through a batch: which item of how many and how
// long the rest will take (upper line), how far the whole batch has got by the bytes of its
// items (upper gauge), and the current item with how far it has got (lower label and gauge). It
// is only a display: the batch drivers and the engines tell it what happens, and it has no
// buttons, so a batch cannot be cancelled from it (nor by closing it). Every change of a label
// or a gauge, and showing the window, puts it up to date on screen at once; input that arrives
// while a batch runs is dropped. Its lines are blank until the driver fills them.
class ProgressDialog : public wxDialog, public ProgressSink {
public:
    explicit ProgressDialog(const wxString& title, const Clock& clock = SystemClock());
    ~ProgressDialog() override = default;

    bool Show(bool show = true) override;

    // The batch starts: the bytes of each of its items, in the order they will come.
    void StartBatch(const std::vector<uint64_t>& itemBytes);
    // The next item starts, the ordinal-th of count: "File 2 out of 5" and its name.
    void StartItem(int ordinal, int count, const wxString& name);
    // The next item will not be worked on: its bytes leave the batch.
    void LeaveOutItem();

    // While it lives the user is being asked something: that time is no work, and the estimate
    // of the time left does not count it.
    class UserAsked {
    public:
        explicit UserAsked(ProgressDialog& progress);
        ~UserAsked();
        UserAsked(const UserAsked&) = delete;
        UserAsked& operator=(const UserAsked&) = delete;

    private:
        ProgressDialog& m_progress;
    };

    // The scale of the batch gauge once a batch has started: tenths of a per cent.
    static constexpr int kBatchRange = 1000;

    wxGauge* BatchGauge;         // the batch's bytes done
    wxGauge* FileGauge;          // percent of the current item's work
    wxStaticText* BatchLabel;    // "File %d out of %d"
    wxStaticText* TimeLeftLabel; // "about 2 minutes left", once that can be estimated
    wxStaticText* ItemLabel;     // the name of the item being processed

protected:
    void ShowFilePercent(int32_t percent) override;

private:
    void ShowBatch();

    BatchProgress m_batch;
    bool m_batchStarted = false;
};
