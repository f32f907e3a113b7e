// The main of the test programs without windows. The toolkit's log goes to stderr, and a failed
// check that no test expected fails the test that made it instead of being printed beside a
// pass.

#include <gtest/gtest.h>
#include <wx/log.h>

#include "FailedChecksFailTests.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Info); // the toolkit's own debug chatter is no test's business
    testkit::MakeFailedChecksFailTests();
    return RUN_ALL_TESTS();
}
