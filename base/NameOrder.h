#pragma once

#include <wx/string.h>

// The order in which people sort numbered names: runs of digits compare as numbers (Block-2
// before Block-10), everything else case-insensitively. Names that differ only in case or in
// leading zeros still have an order, so a sort by it is the same every time.
bool NaturallyBefore(const wxString& a, const wxString& b);

// The name after this one in a numbered series: its last run of digits counted up by one
// ("Block-9" gives "Block-10", "B-009" gives "B-010"); empty when the name holds no digit.
wxString NextNumberedName(const wxString& name);
