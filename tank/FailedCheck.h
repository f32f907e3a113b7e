#pragma once

// Failed checks are conditions that must hold but are not the user's errors (a record written
// whole, a buffer limit, a supported sample format). They go to the toolkit's assertion handler
// with the condition text and the function they are reported for; with no handler installed
// they cost nothing, and the work goes on as the caller decides.
void ReportFailedCheck(const char* file, int line, const char* function, const char* condition);

#define REPORT_FAILED_CHECK(function, condition)                                                   \
    ReportFailedCheck(__FILE__, __LINE__, function, condition)
