#include "ui/common/TextWrap.h"

#include <wx/arrstr.h>

namespace {

// How many leading characters of a word too long for a line go on the line: up to its last
// folder separator that fits, else as many characters as fit, and never none.
size_t FittingPrefix(const wxString& word, int width,
                     const std::function<int(const wxString&)>& widthOf) {
    size_t fits = 1;
    while (fits < word.length() && widthOf(word.Left(fits + 1)) <= width) {
        ++fits;
    }
    for (size_t end = fits; end > 1; --end) {
        const wxUniChar last = word[end - 1];
        if (last == '/' || last == '\\') {
            return end;
        }
    }
    return fits;
}

wxString WrapParagraph(const wxString& paragraph, int width,
                       const std::function<int(const wxString&)>& widthOf) {
    wxString wrapped;
    wxString line;
    bool lineStarted = false;
    for (wxString word : wxSplit(paragraph, ' ', '\0')) {
        const wxString joined = lineStarted ? line + ' ' + word : word;
        if (widthOf(joined) <= width) {
            line = joined;
            lineStarted = true;
            continue;
        }
        if (lineStarted && !line.empty()) {
            wrapped << line << '\n';
        }
        while (widthOf(word) > width && word.length() > 1) {
            const size_t prefix = FittingPrefix(word, width, widthOf);
            wrapped << word.Left(prefix) << '\n';
            word = word.Mid(prefix);
        }
        line = word;
        lineStarted = true;
    }
    return wrapped + line;
}

} // namespace

wxString WrapText(const wxString& text, int width,
                  const std::function<int(const wxString&)>& widthOf) {
    wxString wrapped;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            wrapped << '\n';
        }
        wrapped << WrapParagraph(paragraphs[i], width, widthOf);
    }
    return wrapped;
}
