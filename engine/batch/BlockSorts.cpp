#include "engine/batch/BlockSorts.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "engine/batch/NameOrder.h"
#include "formats/tdt/SortResultFile.h"

std::vector<wxString> SortNamesOf(const wxString& blockFolder, const wxString& storeName) {
    std::vector<wxString> names;
    if (storeName.empty()) {
        return names;
    }
    wxLogNull quiet; // a block without sorts is the usual case, not worth a message
    wxFileName sortsFolder = wxFileName::DirName(blockFolder);
    sortsFolder.AppendDir("sort");
    wxDir dir(sortsFolder.GetPath());
    wxString name;
    for (bool found = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); found;
         found = dir.GetNext(&name)) {
        if (SortNameProblem(name).empty() &&
            wxFileName::FileExists(SortResultPath(blockFolder, name, storeName))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), NaturallyBefore);
    return names;
}
