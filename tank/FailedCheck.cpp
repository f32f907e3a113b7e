#include "FailedCheck.h"

#include <wx/debug.h>

void ReportFailedCheck(const char* file, int line, const char* function, const char* condition) {
    wxOnAssert(file, line, function, condition);
}
