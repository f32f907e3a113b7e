#pragma once

#include <wx/app.h>

class ProgressDialog;

// Brindle has no main window: the start-up hook asks where the units go (the blocks' indexes or
// sort files beside them, as last chosen), then for sorted PLX files (in the folder they were
// last picked from), copies their sort codes back there one file after
// another in a progress window, stops at the first file that fails, tells what became of every
// file when one failed, and ends the program.
class BrindleApp : public wxApp {
public:
    ~BrindleApp() override = default;

    // Does the whole job; always false, so the toolkit ends the program without an event loop.
    bool OnInit() override;

    // Transfers the sort codes of one PLX file into its block's index as a batch of one, driving
    // the window's gauges. A failure, or a file with no spikes to write back, is shown to the user
    // here, in the batch's report; false when it failed.
    static bool Copying(const wxString& plxPath, ProgressDialog* progress);
};
