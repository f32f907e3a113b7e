#pragma once

#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>

#include "ui/common/ProgressDialog.h"

namespace testkit {

// The texts of every progress window from the moment it is shown: read each time the window is
// shown or painted, which is when the user can see them.
class ProgressTextsSeen : public wxEventFilter {
public:
    ProgressTextsSeen() { wxEvtHandler::AddFilter(this); }
    ~ProgressTextsSeen() override { wxEvtHandler::RemoveFilter(this); }
    ProgressTextsSeen(const ProgressTextsSeen&) = delete;
    ProgressTextsSeen& operator=(const ProgressTextsSeen&) = delete;

    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_SHOW || type == wxEVT_PAINT) {
            auto* progress = dynamic_cast<ProgressDialog*>(event.GetEventObject());
            if (progress && progress->IsShown()) {
                for (const wxStaticText* line :
                     {progress->BatchLabel, progress->TimeLeftLabel, progress->ItemLabel}) {
                    Texts.push_back(line->GetLabel().ToStdString());
                }
            }
        }
        return Event_Skip;
    }

    std::vector<std::string> Texts; // batch line, time left, item line; again at each look
};

} // namespace testkit
