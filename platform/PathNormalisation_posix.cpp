#include "platform/PathNormalisation.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/filefn.h>

namespace {

const wxChar kSeparator = '/';

// Where the path up to a ".." lies on disk, links followed; empty when nothing is there.
wxString ResolvedOnDisk(const wxString& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.fn_str(), nullptr),
                                                         &std::free);
    return resolved ? wxString(resolved.get(), *wxConvFileName) : wxString();
}

wxString Join(const std::vector<wxString>& components) {
    wxString joined;
    for (const wxString& component : components) {
        joined << kSeparator << component;
    }
    return joined.empty() ? wxString(kSeparator) : joined;
}

std::vector<wxString> Split(const wxString& path) {
    std::vector<wxString> components;
    wxString current;
    for (const wxUniChar c : path) {
        if (c == kSeparator) {
            if (!current.empty()) {
                components.push_back(current);
            }
            current.clear();
        } else {
            current << c;
        }
    }
    if (!current.empty()) {
        components.push_back(current);
    }
    return components;
}

} // namespace

wxString NormalisePath(const wxString& path) {
    if (path.empty()) {
        return path;
    }
    const wxString absolute = path[0] == kSeparator ? path : wxGetCwd() + kSeparator + path;

    std::vector<wxString> done;
    for (const wxString& component : Split(absolute)) {
        if (component == ".") {
            continue;
        }
        if (component != "..") {
            done.push_back(component);
            continue;
        }
        const wxString resolved = ResolvedOnDisk(Join(done));
        if (!resolved.empty()) {
            done = Split(resolved);
        }
        if (!done.empty()) {
            done.pop_back();
        }
    }
    return Join(done);
}
