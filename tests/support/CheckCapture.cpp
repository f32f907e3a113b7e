#include "CheckCapture.h"

#include <algorithm>

#include <wx/string.h>

namespace testkit {

namespace {
std::vector<CapturedCheck>& Captured() {
    static std::vector<CapturedCheck> checks;
    return checks;
}

void Record(const wxString&, int, const wxString& function, const wxString& condition,
            const wxString&) {
    Captured().push_back({function.ToStdString(), condition.ToStdString()});
}
} // namespace

CheckCapture::CheckCapture() : m_previous(wxSetAssertHandler(Record)) {
    Captured().clear();
}

CheckCapture::~CheckCapture() {
    wxSetAssertHandler(m_previous);
    Captured().clear();
}

const std::vector<CapturedCheck>& CheckCapture::Checks() const {
    return Captured();
}

std::vector<std::string> CheckCapture::Conditions() const {
    std::vector<std::string> conditions;
    for (const auto& check : Captured()) {
        conditions.push_back(check.Condition);
    }
    return conditions;
}

size_t CheckCapture::Count(const std::string& condition) const {
    return static_cast<size_t>(
        std::count_if(Captured().begin(), Captured().end(),
                      [&](const CapturedCheck& check) { return check.Condition == condition; }));
}

void CheckCapture::Clear() {
    Captured().clear();
}

} // namespace testkit
