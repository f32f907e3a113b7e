#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "GuiTesting.h"
#include "TankBuilder.h"
#include "ui/common/ProgressDialog.h"
#include "ui/vorlend/VorlendApp.h"

namespace vorlend_gui {

// A block with one store of each kind the dialog offers, on channels 1 and 2.
inline testkit::TankBuilder BlockWithEveryKindOfStore() {
    testkit::TankBuilder block;
    block.AddHeader();
    block.AddMark(1000.0, 0);
    block.AddSnip("eNeu", 1, 0, 1000.1, std::vector<float>(32, 0.0f));
    block.AddStream("LFP1", 2, 1000.2, 0, std::vector<double>(16, 0.0));
    block.AddStrobe("Tick", 1000.3, 5.0);
    block.AddSnip("eNeu", 2, 0, 1000.4, std::vector<float>(32, 0.0f));
    block.AddMark(1001.0, 0);
    return block;
}

// Clicks a button as the user would: the event starts at the button and goes up to its dialog.
inline void Click(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The user ticks or clears a check box.
inline void Tick(wxCheckBox* box, bool ticked) {
    box->SetValue(ticked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(ticked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// The user ticks or clears an entry of a check list.
inline void TickEntry(wxCheckListBox* list, unsigned int index, bool ticked) {
    list->Check(index, ticked);
    wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(static_cast<int>(index));
    list->GetEventHandler()->ProcessEvent(event);
}

// The user picks an entry of a list.
inline void Choose(wxChoice* list, int index) {
    list->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, list->GetId());
    event.SetEventObject(list);
    event.SetInt(index);
    list->GetEventHandler()->ProcessEvent(event);
}

// The progress window while a batch runs, or null.
inline ProgressDialog* OpenProgressDialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<ProgressDialog*>(window)) {
            return progress;
        }
    }
    return nullptr;
}

// A VorlendApp next to the test program's own application object: making an application
// object makes it the toolkit's current one, so the test's is put back at once and again when
// this one goes.
class ScopedVorlendApp {
public:
    ScopedVorlendApp() : m_testApp(wxApp::GetInstance()), m_app(std::make_unique<VorlendApp>()) {
        wxApp::SetInstance(m_testApp);
    }
    ~ScopedVorlendApp() {
        m_app.reset();
        wxApp::SetInstance(m_testApp);
    }
    ScopedVorlendApp(const ScopedVorlendApp&) = delete;
    ScopedVorlendApp& operator=(const ScopedVorlendApp&) = delete;

    VorlendApp* operator->() { return m_app.get(); }
    VorlendApp& operator*() { return *m_app; }

private:
    wxAppConsole* m_testApp;
    std::unique_ptr<VorlendApp> m_app;
};

} // namespace vorlend_gui
