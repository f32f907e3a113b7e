#pragma once

#include <string>
#include <vector>

#include <wx/debug.h>

namespace testkit {

// One failed check as the toolkit's assertion handler received it.
struct CapturedCheck {
    std::string Function;
    std::string Condition;
};

// Installs an assertion handler that records failed checks instead of showing them, and puts
// the previous handler back when it ends.
class CheckCapture {
public:
    CheckCapture();
    ~CheckCapture();
    CheckCapture(const CheckCapture&) = delete;
    CheckCapture& operator=(const CheckCapture&) = delete;

    const std::vector<CapturedCheck>& Checks() const;
    std::vector<std::string> Conditions() const;
    size_t Count(const std::string& condition) const;
    void Clear();

private:
    wxAssertHandler_t m_previous;
};

} // namespace testkit
