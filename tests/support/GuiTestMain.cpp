// The main of the GUI test programs. It answers --gtest_list_tests before it touches the
// display (test discovery runs at build time, where there is none), then starts the toolkit
// on the display, sends the toolkit's log to stderr and turns failed checks that no test
// expected into test failures instead of dialogs that wait for a click.

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "FailedChecksFailTests.h"

namespace {

class GuiTestApp : public wxApp {
public:
    // The command line belongs to GoogleTest.
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }

    // Set before the toolkit starts, so that a display that cannot be opened says why.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Info); // the toolkit's own debug chatter is no test's business
    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The GUI tests need a display (run them under xvfb-run).\n");
        return 1;
    }
    testkit::MakeFailedChecksFailTests();
    wxTheApp->CallOnInit();

    const int result = RUN_ALL_TESTS();

    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
