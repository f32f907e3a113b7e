#pragma once

#include <wx/dialog.h>

#include "engine/progress/ProgressSink.h"

class wxGauge;
class wxStaticText;

// The window both programs show while they work through a batch: which item of how many (upper
// label and gauge) and how far the current item has got (lower label and gauge). It is only a
// display: the batch drivers and the engines write into its members directly, and it has no
// buttons, so a batch cannot be cancelled from it (nor by closing it). Every change of a label
// or a gauge, and showing the window, puts it up to date on screen at once; input that arrives
// while a batch runs is dropped.
class ProgressDialog : public wxDialog, public ProgressSink {
public:
    explicit ProgressDialog(const wxString& title);
    ~ProgressDialog() override = default;

    bool Show(bool show = true) override;

    wxGauge* BatchGauge;      // range = items in the batch, value = 1-based item being processed
    wxGauge* FileGauge;       // percent of the current item's work
    wxStaticText* BatchLabel; // "File %d out of %d"
    wxStaticText* ItemLabel;  // the name of the item being processed

protected:
    void ShowFilePercent(int32_t percent) override;
};
