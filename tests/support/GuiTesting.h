#pragma once

// Testing dialogs without showing them: every modal dialog a test's code opens must be
// announced with wxTEST_DIALOG. One that is not fails the test and is answered with Cancel at
// once, so an unexpected dialog can never hang a test run waiting for a click.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/modalhook.h>

namespace testkit {
class FailingModalHook;
}
#define wxTEST_DIALOG_HOOK_CLASS testkit::FailingModalHook
#include <wx/testing.h>

namespace testkit {

class FailingModalHook : public wxTestingModalHook {
public:
    FailingModalHook(const char* file, int line, const char* function)
        : wxTestingModalHook(file, line, function), m_file(file), m_line(line) {}

protected:
    int Enter(wxDialog* dialog) override {
        const int result = wxTestingModalHook::Enter(dialog);
        // wxID_NONE would let the dialog run its own modal loop, waiting for a user.
        return result == wxID_NONE ? wxID_CANCEL : result;
    }

    void ReportFailure(const wxString& message) override {
        ADD_FAILURE_AT(m_file ? m_file : __FILE__, m_line) << message.ToStdString();
    }

private:
    const char* m_file;
    int m_line;
};

// Everything the toolkit logs while it lives, instead of showing or printing it.
class LogCapture : public wxLog {
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Messages() const { return m_messages; }
    // True when some message contains the text.
    bool Contains(const std::string& text) const;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override {
        m_messages.push_back(message.ToStdString());
    }

private:
    wxLog* m_previous;
    std::vector<std::string> m_messages;
};

inline bool LogCapture::Contains(const std::string& text) const {
    for (const auto& message : m_messages) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace testkit

// A folder chooser answered with a folder (or cancelled). GTK's native chooser only hands out a
// folder the user confirmed on screen, so the answer goes straight into what GetPath returns.
// The inspector sees the chooser as the code under test set it up (message, style, parent).
template <> class wxExpectModal<wxDirDialog> : public wxExpectModalBase<wxDirDialog> {
public:
    using Inspector = std::function<void(wxDirDialog&)>;

    explicit wxExpectModal(const wxString& folder, int result = wxID_OK,
                           Inspector inspect = Inspector())
        : m_folder(folder), m_result(result), m_inspect(std::move(inspect)) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override {
        if (m_inspect) {
            m_inspect(*dialog);
        }
        if (m_result == wxID_OK) {
            dialog->wxDirDialogBase::SetPath(m_folder);
        }
        return m_result;
    }

    wxString GetDefaultDescription() const override {
        return "folder chooser answered with \"" + m_folder + "\"";
    }

private:
    wxString m_folder;
    int m_result;
    Inspector m_inspect;
};
