#include "ui/common/ScreenRefresh.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/window.h>

namespace {

// While it lives, every event of the user-input category (keys, mouse, the commands they make)
// is ignored before any handler sees it.
class InputDropper : public wxEventFilter {
public:
    InputDropper() { wxEvtHandler::AddFilter(this); }
    ~InputDropper() override { wxEvtHandler::RemoveFilter(this); }
    InputDropper(const InputDropper&) = delete;
    InputDropper& operator=(const InputDropper&) = delete;

    int FilterEvent(wxEvent& event) override {
        return event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT ? Event_Ignore : Event_Skip;
    }
};

} // namespace

void ShowOnScreenNow(wxWindow& window) {
    if (!window.IsShown() || !wxTheApp) {
        return;
    }
    // Only the toolkit's layout and paint work and the native input queue are dispatched, the
    // input only so that it leaves the queue; neither the program's pending events nor its idle
    // handlers run. GTK paces its frames: a change made less than a frame after the last one
    // is painted by the next call. (Forcing a paint between frames with Update() paints before
    // the layout and leaves a gauge showing its old value.)
    InputDropper dropper;
    const long dispatched = wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT;
    if (wxEventLoopBase* running = wxEventLoopBase::GetActive()) {
        running->YieldFor(dispatched);
    } else {
        // A batch runs before the program's event loop would start.
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        loop->YieldFor(dispatched);
    }
}
