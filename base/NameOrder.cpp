#include "base/NameOrder.h"

#include <algorithm>

namespace {

bool IsDigit(wxUniChar c) {
    return c >= '0' && c <= '9';
}

// The end of the run of digits that starts at `from`.
size_t DigitsEnd(const wxString& text, size_t from) {
    while (from < text.length() && IsDigit(text[from])) {
        ++from;
    }
    return from;
}

// Compares two runs of digits by their value: fewer significant digits is smaller, equally many
// compare digit by digit.
int CompareNumbers(const wxString& a, const wxString& b) {
    const size_t aStart = std::min(a.find_first_not_of('0'), a.length());
    const size_t bStart = std::min(b.find_first_not_of('0'), b.length());
    const size_t aDigits = a.length() - aStart;
    const size_t bDigits = b.length() - bStart;
    if (aDigits != bDigits) {
        return aDigits < bDigits ? -1 : 1;
    }
    return a.compare(aStart, wxString::npos, b, bStart, wxString::npos);
}

// Natural order first; 0 when the names are alike but for case and leading zeros. The toolkit's
// wxCmpNaturalGeneric reads a run of digits as a 64-bit number, which puts a block numbered with
// 21 nines before "Block-1"; runs of digits compared as text have no such limit.
int CompareNaturally(const wxString& a, const wxString& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.length() && j < b.length()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const size_t aEnd = DigitsEnd(a, i);
            const size_t bEnd = DigitsEnd(b, j);
            if (const int order = CompareNumbers(a.substr(i, aEnd - i), b.substr(j, bEnd - j))) {
                return order;
            }
            i = aEnd;
            j = bEnd;
            continue;
        }
        const wxString aLower = wxString(a[i]).Lower();
        const wxString bLower = wxString(b[j]).Lower();
        if (aLower != bLower) {
            return aLower < bLower ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.length() || j < b.length()) {
        return i < a.length() ? 1 : -1; // a name before a longer one it begins
    }
    return 0;
}

} // namespace

bool NaturallyBefore(const wxString& a, const wxString& b) {
    if (const int order = CompareNaturally(a, b)) {
        return order < 0;
    }
    return a < b; // "Block-01" and "block-1": any fixed order will do
}

wxString NextNumberedName(const wxString& name) {
    size_t end = name.length();
    while (end > 0 && !IsDigit(name[end - 1])) {
        --end;
    }
    if (end == 0) {
        return wxString();
    }
    wxString next = name;
    size_t at = end;
    while (at > 0 && IsDigit(next[at - 1])) {
        --at;
        if (next[at] != '9') {
            next[at] = static_cast<wxChar>(next[at].GetValue() + 1);
            return next;
        }
        next[at] = '0';
    }
    next.insert(at, "1"); // 9 gives 10, 099 gives 100
    return next;
}
