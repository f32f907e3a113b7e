#include "FailedChecksFailTests.h"

#include <string>

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

namespace testkit {

namespace {
void FailTheTest(const wxString& file, int line, const wxString& function,
                 const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.ToStdString().c_str(), line)
        << "failed check \"" << condition.ToStdString() << "\" in " << function.ToStdString()
        << (message.empty() ? std::string() : ": " + message.ToStdString());
}
} // namespace

void MakeFailedChecksFailTests() {
    wxSetAssertHandler(FailTheTest);
}

} // namespace testkit
